// The card's sound engine: the caller's cost of one ring write, render speed at 64 voices,
// time stamp to first sample, and the engine process's memory and idle CPU.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "programs/awe32engine/soundengine.h"
#include "tests/support/sinesoundfont.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace testsupport;
const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Callers write this before StartEngine, with a TempWindowsDirectory already in place, so that
// each run has settings of its own.
void WriteEngineIni(const TempWindowsDirectory& windir, const std::string& output,
                    const std::string& soundfont) {
    WriteFile(windir.file("AWE32HW.INI"), "[Engine]\nOutput=" + output +
                                              "\nCapture=capture.wav\nSoundFont=" + soundfont +
                                              "\n");
}

// What a program pays to hand the card one short message, with an engine running.
void BM_RingWrite(benchmark::State& state) {
    TempWindowsDirectory windir;
    WriteEngineIni(windir, "none", kTimGM6mb);
    std::string reason;
    if (!card::StartEngine(&reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::uint32_t note = 0;
    // The counter moves through the velocity byte: 0x013C90, 0x023C90 and so on up to 0x7F3C90.
    // Every 128th message has velocity 0, which MIDI reads as a note-off.
    for (auto _ : state)
        card::EngineShortMessage(0x00003C90u | (++note & 0x7F) << 16);
    card::StopEngine(&reason);
}
BENCHMARK(BM_RingWrite);

// A zeroed shared block on the heap, so that a SoundEngine can run inside this process, with no
// engine process started.
std::unique_ptr<card::EngineShared> FreshShared() {
    auto shared = std::make_unique<card::EngineShared>();
    std::memset(shared.get(), 0, sizeof *shared);
    return shared;
}

// Rendering at 64 voices: sustained string notes until 64 voices sound, in blocks of one 10 ms
// buffer's period.
void BM_Render64Voices(benchmark::State& state) {
    TempWindowsDirectory windir;
    auto shared = FreshShared();
    card::RingReader reader(shared->ring);
    // 10 ms at 44100 Hz is 441 frames; half of that, rounded down, is one period of about 4.99 ms.
    constexpr int kPeriod = 220;
    engine::SoundEngine engine(*shared, reader);
    std::string reason;
    if (!engine.Open(kTimGM6mb, &reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    // The notes go straight to the synth instead of through the ring, so the timed loop has
    // rendering to do and no messages to read.
    fluid_synth_t* synth = engine.synth();
    // Channel 9, counted from 0, is General MIDI's percussion channel and keeps its drum kit.
    for (int ch = 0; ch < 16; ++ch)
        if (ch != 9)
            fluid_synth_program_change(synth, ch, 48); // strings: they sustain
    // Keys 36 to 99 are spread over channels 0 to 7, and the loop stops early once 64 voices
    // sound, since one note can start more than one voice.
    for (int key = 36; key < 100 && fluid_synth_get_active_voice_count(synth) < 64; ++key)
        fluid_synth_noteon(synth, key % 8, key, 100);
    std::vector<float> left(kPeriod), right(kPeriod);
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Cleared for each block so that nothing of the previous one is left in the buffers; this
        // small cost is part of the measured time.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine.Render(kPeriod, left.data(), right.data());
        frames += kPeriod;
    }
    // Read after the run, so a report well below 64 shows that voices died away and the speed is
    // not for the full load.
    state.counters["voices"] = fluid_synth_get_active_voice_count(synth);
    // The value is seconds of audio, which the rate flag divides by the seconds spent: 441,000
    // frames are 10 s, and rendering them in 0.5 s reports 20.
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(frames) / engine::kDefaultSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render64Voices);

// From a message's stamp to its first sample, as the file output renders: one period every
// period on the clock; the note's first sample has a time from the block it lands in.
void BM_StampToFirstSample(benchmark::State& state) {
    TempWindowsDirectory windir;
    const std::string font = windir.file("sine.sf2").string();
    WriteFile(font, SineSoundFont({SinePreset{}}));
    auto shared = FreshShared();
    card::RingReader reader(shared->ring);
    constexpr int kPeriod = 220; // BufferMs=10 in two periods
    engine::SoundEngine engine(*shared, reader);
    std::string reason;
    if (!engine.Open(font, &reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<double> latencies_ms;
    std::vector<float> left(kPeriod), right(kPeriod);
    for (auto _ : state) {
        latencies_ms.clear();
        const std::uint64_t start = card::MonotonicNowNs();
        std::uint64_t frames = 0;
        // Stamp of the note-on whose first sound is still awaited; 0 means that none is.
        std::uint64_t pending_stamp = 0;
        std::uint64_t next_note = start + 20'000'000;
        bool sounding = false;
        // One iteration gathers all 200 latencies, which is why the benchmark is registered with a
        // single iteration.
        while (latencies_ms.size() < 200) {
            // Taken before rendering, because sample times are counted from the start of the
            // block, not from when Render returns.
            const std::uint64_t block_start = card::MonotonicNowNs();
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            engine.Render(kPeriod, left.data(), right.data());
            if (pending_stamp)
                for (int i = 0; i < kPeriod; ++i)
                    if (std::fabs(left[i]) > 1e-4f) {
                        // Sample i lies i / rate seconds into the block: sample 110 at 44100 Hz is
                        // about 2.49 ms after block_start.
                        const double at = block_start + i * 1e9 / engine::kDefaultSampleRate;
                        latencies_ms.push_back((at - pending_stamp) / 1e6);
                        pending_stamp = 0;
                        break;
                    }
            frames += kPeriod;
            // Worked out from the start and the total frame count, so a late wake-up is not
            // carried into later periods. The first 220 frames are due at 4,988,662 ns.
            const std::uint64_t due = start + frames * 1'000'000'000ull / 44100;
            // A note is handed over at an arbitrary moment inside the period, as a player would.
            while (card::MonotonicNowNs() < due) {
                const std::uint64_t now = card::MonotonicNowNs();
                if (now >= next_note) {
                    // Note-on and note-off take turns, and a new note waits until the previous
                    // stamp has been matched to a sample, so two latencies never overlap.
                    if (!sounding && !pending_stamp) {
                        pending_stamp = card::MonotonicNowNs();
                        // The status is in the low byte: 0x90, then key 0x3C, then velocity 0x64.
                        // The stamp is read right before the append, so the polling sleep does not
                        // count as latency.
                        card::RingAppendShort(shared->ring, 0x643C90, pending_stamp);
                        sounding = true;
                    } else if (sounding) {
                        card::RingAppendShort(shared->ring, 0x003C80, now);
                        sounding = false;
                    }
                    // The next event comes 13 ms to just under 20 ms later, depending on the
                    // clock's remainder, so that events do not lock to one position in the period.
                    next_note = now + 13'000'000 + (now % 7'000'000);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    // With 200 sorted samples the median is index 100 and p99 is index 198.
    state.counters["p50_ms"] = latencies_ms[latencies_ms.size() / 2];
    state.counters["p99_ms"] = latencies_ms[latencies_ms.size() * 99 / 100];
    state.counters["period_ms"] = kPeriod * 1000.0 / engine::kDefaultSampleRate;
}
BENCHMARK(BM_StampToFirstSample)->Iterations(1)->Unit(benchmark::kMillisecond);

// Finds the line that starts with the key and its colon and reads the number after it, in kB:
// "VmRSS:  5120 kB" gives 5120. The colon keeps a longer key from matching; -1 means no such line.
long StatusKb(std::uint32_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// User plus system time of a process, fields 14 and 15 of its stat line. The command name in field
// 2 may itself hold spaces or parentheses, so counting starts after the last ')', at field 3.
double CpuSeconds(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    // The fields are in clock ticks: at 100 ticks a second, 150 ticks are 1.5 s.
    return ticks / sysconf(_SC_CLK_TCK);
}

// The engine as a process: its resident memory with a SoundFont loaded, and the CPU it takes
// while it renders silence in real time (Output=file) for three seconds.
void BM_EngineProcess(benchmark::State& state, const char* soundfont) {
    TempWindowsDirectory windir;
    WriteEngineIni(windir, "file", soundfont);
    std::string reason;
    for (auto _ : state) {
        if (!card::StartEngine(&reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        const std::uint32_t pid = card::ReadEngineStatus().pid;
        // Lets the work of starting up settle before the first CPU reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu_before = CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // CPU seconds over the three seconds slept, as a percentage of one core: 0.03 s gives 1.
        state.counters["idle_cpu_percent"] = (CpuSeconds(pid) - cpu_before) / 3.0 * 100;
        state.counters["rss_mb"] = StatusKb(pid, "VmRSS") / 1024.0;
        card::StopEngine(&reason);
    }
}
BENCHMARK_CAPTURE(BM_EngineProcess, TimGM6mb, kTimGM6mb)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_EngineProcess, FluidR3_GM, kFluidR3)->Iterations(1)->Unit(benchmark::kSecond);

// A JACK server with the dummy back end on a name of its own (48 kHz, 128-frame periods),
// ended by its pid.
class DummyJack {
public:
    DummyJack() : name_("awe32bench" + std::to_string(getpid())) {
        pid_ = fork();
        if (pid_ == 0) {
            execlp("jackd", "jackd", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "128",
                   static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit leaves without running the exit handlers copied
            // from the parent.
            _exit(127);
        }
        // JACK clients look up their server by this variable, so the engine and the plain
        // FluidSynth, both started later, inherit it and join this server.
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ~DummyJack() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child, so the server has ended before the variable is removed.
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("JACK_DEFAULT_SERVER");
    }
    bool ok() const { return pid_ > 0 && kill(pid_, 0) == 0; }

private:
    std::string name_;
    pid_t pid_ = -1;
};

// FluidSynth alone on the same server: its own JACK driver, the same SoundFont, nothing else.
pid_t StartPlainFluidSynth(const char* soundfont) {
    // The parent gets the child's pid at once and has to end and reap it; the child never returns
    // from this function.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "audio.driver", "jack");
    // Matches the 48000 Hz that DummyJack gives its server.
    fluid_settings_setnum(settings, "synth.sample-rate", 48000);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, soundfont, 1);
    fluid_audio_driver_t* driver = new_fluid_audio_driver(settings, synth);
    if (!driver)
        _exit(1);
    // The audio driver renders on a thread of its own, so this one only keeps the process alive
    // until a signal ends it.
    for (;;)
        pause();
}

// Idle CPU while playing silence through JACK: the engine and FluidSynth alone, side by side.
void BM_IdleCpuAgainstFluidSynth(benchmark::State& state) {
    // Declared first, so the server is up before either client starts and is ended after the
    // temporary directory is gone.
    DummyJack jack;
    if (!jack.ok()) {
        state.SkipWithError("jackd -d dummy did not start");
        return;
    }
    TempWindowsDirectory windir;
    WriteFile(windir.file("AWE32HW.INI"),
              std::string("[Engine]\nOutput=jack\nSoundFont=") + kTimGM6mb + "\n");
    std::string reason;
    for (auto _ : state) {
        if (!card::StartEngine(&reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        const std::uint32_t pid = card::ReadEngineStatus().pid;
        const pid_t fluid = StartPlainFluidSynth(kTimGM6mb);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // Both processes are read back to back around the same five-second sleep, so they are
        // compared under the same load on the machine.
        const double ours_before = CpuSeconds(pid), fluid_before = CpuSeconds(fluid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        state.counters["engine_cpu_percent"] = (CpuSeconds(pid) - ours_before) / 5.0 * 100;
        state.counters["fluidsynth_cpu_percent"] = (CpuSeconds(fluid) - fluid_before) / 5.0 * 100;
        // The plain FluidSynth is ended and reaped in each iteration, while the JACK server still
        // runs.
        kill(fluid, SIGTERM);
        waitpid(fluid, nullptr, 0);
        card::StopEngine(&reason);
    }
}
BENCHMARK(BM_IdleCpuAgainstFluidSynth)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
