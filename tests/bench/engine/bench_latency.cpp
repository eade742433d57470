// Note-on to first sample in frames, on a dummy JACK server of the benchmark's own (48 kHz,
// 128-frame periods): through the bridge's "AWE32 MIDI Synth" port into the card and out of the
// engine's JACK client, and, for comparison, FluidSynth taking JACK MIDI itself.
//
// A sender client writes each note-on at a chosen frame of its period; a listener client reads
// the synth's audio and finds the note's first sample above a threshold. Both read JACK's frame
// time, so the difference is exact to the frame. The next note waits for silence.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "programs/midibridge/bridgestatus.h"
#include "tests/support/midiports.h"
#include "tests/support/sinesoundfont.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr int kNotes = 3000;
constexpr float kOnset = 0.01f;    // the note (a sine near -18 dBFS) is well above this
constexpr float kSilence = 0.002f; // below it for two periods: the next note may go
constexpr long kGiveUpFrames = 48000;

enum class Phase { Waiting, Sent, Heard, Released };

// The two clients and what their process callbacks share (atomics only: the callbacks may run
// on two threads).
class Probe {
public:
    Probe() {
        jack_status_t status{};
        send_ = jack_client_open("awe32-latency-send", JackNoStartServer, &status);
        hear_ = jack_client_open("awe32-latency-hear", JackNoStartServer, &status);
        if (!send_ || !hear_)
            return;
        notes_ = jack_port_register(send_, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        left_ = jack_port_register(hear_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        right_ = jack_port_register(hear_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        latencies_.assign(kNotes, 0);
        to_ring_.assign(kNotes, 0);
        jack_set_process_callback(send_, &Probe::Send, this);
        jack_set_process_callback(hear_, &Probe::Hear, this);
        ok_ = notes_ && left_ && right_ && jack_activate(send_) == 0 && jack_activate(hear_) == 0;
    }
    ~Probe() {
        for (jack_client_t* client : {send_, hear_})
            if (client) {
                jack_deactivate(client);
                jack_client_close(client);
            }
    }
    bool ok() const { return ok_; }
    // The ring whose newest message is the note: its stamp splits the path in two, to the
    // ring and from it.
    void WatchRing(card::MidiRing* ring) { ring_ = ring; }
    jack_nframes_t period() const { return jack_get_buffer_size(send_); }

    // Our notes into the first MIDI input matching `midi_pattern`; the first two audio outputs
    // of `audio_client` into ours.
    bool Connect(const std::string& midi_pattern, const std::string& audio_client) {
        const char** midi =
            jack_get_ports(send_, midi_pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        const char** audio = jack_get_ports(hear_, ("^" + audio_client + ":").c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        bool done = midi && midi[0] && audio && audio[0] && audio[1] &&
                    jack_connect(send_, jack_port_name(notes_), midi[0]) == 0 &&
                    jack_connect(hear_, audio[0], jack_port_name(left_)) == 0 &&
                    jack_connect(hear_, audio[1], jack_port_name(right_)) == 0;
        jack_free(midi);
        jack_free(audio);
        return done;
    }

    // Plays kNotes notes; false when one was never heard.
    bool Run() {
        phase_ = Phase::Waiting;
        count_ = 0;
        lost_ = false;
        while (count_.load() < kNotes && !lost_.load())
            std::this_thread::sleep_for(50ms);
        return !lost_.load();
    }
    std::vector<long> latencies() const {
        return {latencies_.begin(), latencies_.begin() + count_};
    }
    std::vector<long> to_ring() const { return {to_ring_.begin(), to_ring_.begin() + count_}; }

private:
    static int Send(jack_nframes_t frames, void* self) {
        auto& p = *static_cast<Probe*>(self);
        void* buffer = jack_port_get_buffer(p.notes_, frames);
        jack_midi_clear_buffer(buffer);
        const jack_nframes_t cycle = jack_last_frame_time(p.send_);
        const Phase phase = p.phase_.load();
        if (phase == Phase::Waiting && cycle >= p.next_cycle_.load() && p.count_ < kNotes) {
            // Offsets walk through the period, so every place in it is tried.
            const jack_nframes_t offset = (p.count_.load() * 37u) % frames;
            const std::uint8_t on[3] = {0x90, 60, 100};
            jack_midi_event_write(buffer, offset, on, 3);
            p.sent_frame_ = cycle + offset;
            p.sent_ns_ = card::MonotonicNowNs();
            p.phase_ = Phase::Sent;
        } else if (phase == Phase::Heard) {
            const std::uint8_t off[3] = {0x80, 60, 0};
            jack_midi_event_write(buffer, 0, off, 3);
            p.quiet_periods_ = 0;
            p.phase_ = Phase::Released;
        }
        return 0;
    }

    static int Hear(jack_nframes_t frames, void* self) {
        auto& p = *static_cast<Probe*>(self);
        const auto* left = static_cast<const float*>(jack_port_get_buffer(p.left_, frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(p.right_, frames));
        const jack_nframes_t cycle = jack_last_frame_time(p.hear_);
        const Phase phase = p.phase_.load();
        if (phase == Phase::Sent) {
            for (jack_nframes_t i = 0; i < frames; ++i)
                if (std::fabs(left[i]) > kOnset || std::fabs(right[i]) > kOnset) {
                    const int n = p.count_.load();
                    p.latencies_[n] =
                        static_cast<long>(cycle + i) - static_cast<long>(p.sent_frame_);
                    if (p.ring_)
                        p.to_ring_[n] = p.FramesToRing();
                    p.count_ = n + 1;
                    p.phase_ = Phase::Heard;
                    return 0;
                }
            // Signed: the sender may have written this very cycle, at a later frame.
            if (static_cast<long>(cycle) - static_cast<long>(p.sent_frame_) > kGiveUpFrames)
                p.lost_ = true;
        } else if (phase == Phase::Released) {
            float peak = 0;
            for (jack_nframes_t i = 0; i < frames; ++i)
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            p.quiet_periods_ = peak < kSilence ? p.quiet_periods_ + 1 : 0;
            if (p.quiet_periods_ >= 2) {
                // A pause of one to four periods: the notes fall on no fixed pattern of cycles.
                p.next_cycle_ = cycle + frames * (1 + p.count_.load() % 4);
                p.phase_ = Phase::Waiting;
            }
        }
        return 0;
    }

    // From the sender's cycle (the bridge reads the note in the same one) to the ring's stamp.
    long FramesToRing() const {
        const std::uint64_t written = __atomic_load_n(&ring_->write_position, __ATOMIC_ACQUIRE);
        const card::RingSlot& slot = ring_->slots[(written - 1) % card::kRingSlots];
        const auto stamp =
            static_cast<std::int64_t>(__atomic_load_n(&slot.stamp_ns, __ATOMIC_RELAXED));
        return static_cast<long>((stamp - static_cast<std::int64_t>(sent_ns_.load())) *
                                 jack_get_sample_rate(send_) / 1'000'000'000);
    }

    card::MidiRing* ring_ = nullptr;
    std::vector<long> to_ring_;
    jack_client_t* send_ = nullptr;
    jack_client_t* hear_ = nullptr;
    jack_port_t* notes_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    bool ok_ = false;
    std::atomic<Phase> phase_{Phase::Released};
    std::atomic<jack_nframes_t> next_cycle_{0};
    std::atomic<jack_nframes_t> sent_frame_{0};
    std::atomic<std::uint64_t> sent_ns_{0};
    std::atomic<int> quiet_periods_{0};
    std::atomic<int> count_{0};
    std::atomic<bool> lost_{false};
    std::vector<long> latencies_;
};

void Report(benchmark::State& state, std::vector<long> frames, jack_nframes_t period,
            std::vector<long> to_ring = {}) {
    if (frames.empty())
        return;
    if (!to_ring.empty()) {
        std::vector<long> from_ring(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            from_ring[i] = frames[i] - to_ring[i];
        for (auto [name, part] :
             {std::pair{"to_ring", &to_ring}, std::pair{"from_ring", &from_ring}}) {
            std::sort(part->begin(), part->end());
            state.counters[std::string(name) + "_p50"] =
                static_cast<double>((*part)[part->size() / 2]);
            state.counters[std::string(name) + "_p99"] =
                static_cast<double>((*part)[part->size() * 99 / 100]);
            state.counters[std::string(name) + "_max"] = static_cast<double>(part->back());
        }
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) {
        return static_cast<double>(
            frames[std::min(frames.size() - 1, static_cast<std::size_t>(frames.size() * q))]);
    };
    state.counters["period"] = period;
    state.counters["notes"] = static_cast<double>(frames.size());
    state.counters["min"] = static_cast<double>(frames.front());
    state.counters["p50"] = at(0.50);
    state.counters["p99"] = at(0.99);
    state.counters["max"] = static_cast<double>(frames.back());
    state.counters["over_2_periods"] = static_cast<double>(
        std::count_if(frames.begin(), frames.end(), [&](long f) { return f > 2 * long(period); }));
}

bool WaitForPorts(const std::string& client, const char* type, unsigned long flags) {
    return testsupport::WaitUntil(
        [&] {
            jack_status_t status{};
            jack_client_t* look =
                jack_client_open("awe32-latency-look", JackNoStartServer, &status);
            if (!look)
                return false;
            const char** ports = jack_get_ports(look, ("^" + client + ":").c_str(), type, flags);
            const bool found = ports && ports[0];
            jack_free(ports);
            jack_client_close(look);
            return found;
        },
        10s);
}

std::string WriteSine(const testsupport::TempWindowsDirectory& windir) {
    const std::string font = windir.file("sine.sf2").string();
    testsupport::WriteFile(font, testsupport::SineSoundFont({testsupport::SinePreset{}}));
    return font;
}

// JACK MIDI into the bridge, through the card's ring, out of the engine's JACK client.
void BM_NoteToSoundThroughTheBridge(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!jack.ok()) {
        state.SkipWithError(jack.error().c_str());
        return;
    }
    WriteSine(windir);
    testsupport::WriteFile(windir.file("AWE32HW.INI"),
                           "[Engine]\nOutput=jack\nSoundFont=sine.sf2\nIdleSeconds=600\n");
    std::string reason;
    if (!card::StartEngine(&reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    testsupport::BridgeProcess bridge;
    Probe probe;
    if (!bridge.WaitForPorts(2, 10s) || !probe.ok() ||
        !WaitForPorts("AWE32 Synth", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput) ||
        !probe.Connect("^" + std::string(platform::kBridgeJackClient) + ":" +
                           std::string(platform::kBridgeSynthPort) + "$",
                       "AWE32 Synth")) {
        state.SkipWithError("the bridge, the engine or the probe did not come up");
        card::StopEngine(&reason);
        return;
    }
    probe.WatchRing(&card::MapEngineShared()->ring);
    for (auto _ : state)
        if (!probe.Run()) {
            const card::EngineStatus status = card::ReadEngineStatus();
            const std::string error = "note " + std::to_string(probe.latencies().size()) +
                                      " was never heard (the card received " +
                                      std::to_string(status.received) + ", played " +
                                      std::to_string(status.played) + ")";
            state.SkipWithError(error.c_str());
        }
    // Where the late notes lost their time: before the ring (the bridge) or after it.
    const auto all = probe.latencies(), to_ring = probe.to_ring();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] > 2 * static_cast<long>(probe.period()))
            std::fprintf(stderr, "late note %zu: %ld frames, %ld of them to the ring\n", i, all[i],
                         to_ring[i]);
    Report(state, all, probe.period(), to_ring);
    card::StopEngine(&reason);
}
BENCHMARK(BM_NoteToSoundThroughTheBridge)->Iterations(1)->Unit(benchmark::kSecond);

// FluidSynth's own JACK MIDI input and JACK audio, in a process of its own, same SoundFont.
pid_t StartFluidSynthJackHost(const std::string& soundfont) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "audio.driver", "jack");
    fluid_settings_setstr(settings, "midi.driver", "jack");
    fluid_settings_setstr(settings, "audio.jack.id", "fluid-latency");
    fluid_settings_setstr(settings, "midi.jack.id", "fluid-latency");
    fluid_settings_setint(settings, "audio.jack.autoconnect", 0);
    fluid_settings_setnum(settings, "synth.sample-rate", 48000);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, soundfont.c_str(), 1);
    fluid_audio_driver_t* audio = new_fluid_audio_driver(settings, synth);
    fluid_midi_driver_t* midi = new_fluid_midi_driver(
        settings,
        [](void* data, fluid_midi_event_t* event) {
            return fluid_synth_handle_midi_event(static_cast<fluid_synth_t*>(data), event);
        },
        synth);
    if (!audio || !midi)
        _exit(1);
    for (;;)
        pause();
}

void BM_NoteToSoundFluidSynthJackMidi(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!jack.ok()) {
        state.SkipWithError(jack.error().c_str());
        return;
    }
    const pid_t fluid = StartFluidSynthJackHost(WriteSine(windir));
    Probe probe;
    if (!probe.ok() || !WaitForPorts("fluid-latency", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput) ||
        !WaitForPorts("fluid-latency", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput) ||
        !probe.Connect("^fluid-latency:", "fluid-latency")) {
        state.SkipWithError("FluidSynth or the probe did not come up");
    } else {
        for (auto _ : state)
            if (!probe.Run())
                state.SkipWithError("a note was never heard");
        Report(state, probe.latencies(), probe.period());
    }
    kill(fluid, SIGTERM);
    waitpid(fluid, nullptr, 0);
}
BENCHMARK(BM_NoteToSoundFluidSynthJackMidi)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
