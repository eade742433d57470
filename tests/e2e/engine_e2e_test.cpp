// The card heard: MIDI played with midiplay to the card's synth, the sound engine capturing
// what it plays to a WAV file (Output=file), and the capture analysed here.
#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "card/managerstate.h"
#include "card/midiring.h"
#include "card/monotonicclock.h"
#include "card/synth.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/sinesoundfont.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const fs::path kMidiplay = BinDir() / "midiplay";
const fs::path kAwe32ctl = BinDir() / "awe32ctl";

std::string JsonText(const std::string& json, const std::string& key) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + key + "\": \"([^\"]*)\"")))
        return m[1];
    return "<none>";
}

long JsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + key + "\": ([0-9]+)")))
        return std::stol(m[1]);
    return -1;
}

// A variable-length quantity of a standard MIDI file.
std::string Vlq(std::uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

struct Event {
    int at_ms;              // from the start of the song
    std::vector<int> bytes; // one short message
};

// 480 ticks a quarter at 120 beats a minute: 0.96 ticks a millisecond.
std::string Song(const std::vector<Event>& events) {
    std::string track = smftest::Tempo(0, 500000);
    int last_ticks = 0;
    for (const Event& e : events) {
        const int ticks = e.at_ms * 96 / 100;
        track += Vlq(static_cast<std::uint32_t>(ticks - last_ticks));
        for (int b : e.bytes)
            track += static_cast<char>(b);
        last_ticks = ticks;
    }
    track += smftest::kEndOfTrack;
    return smftest::Smf(0, 480, {track});
}

std::vector<Event> Note(int channel, int key, int on_ms, int off_ms, int velocity = 110) {
    return {{on_ms, {0x90 | channel, key, velocity}}, {off_ms, {0x80 | channel, key, 0}}};
}

std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(),
                     [](const Event& x, const Event& y) { return x.at_ms < y.at_ms; });
    return a;
}

class EngineE2E : public ::testing::Test {
protected:
    void TearDown() override { RunProgram(kAwe32ctl, {"engine", "stop"}); }

    void Configure(const std::string& output, const std::string& soundfont,
                   const std::string& extra = "") {
        std::string ini = "[Engine]\nOutput=" + output + "\nCapture=" + capture.string() +
                          "\nSoundFont=" + soundfont + "\n" + extra;
        WriteFile(windir.file("AWE32HW.INI"), ini);
    }
    std::string SineFont(const std::vector<SinePreset>& presets = {SinePreset{}}) {
        const fs::path path = windir.file("sine.sf2");
        WriteFile(path, SineSoundFont(presets));
        return path.string();
    }
    std::string Ctl(std::initializer_list<std::string> args, int expect = 0) {
        std::string out, err;
        EXPECT_EQ(RunProgram(kAwe32ctl, args, &out, &err), expect) << out << err;
        return out;
    }
    void Start() {
        const std::string status = Ctl({"engine", "start"});
        ASSERT_EQ(JsonText(status, "state"), "running") << status;
        capture_start_ns = JsonNumber(status, "capture_start_ns");
    }
    // Plays the song to the card's synth; returns where it began in the capture, in seconds.
    double Play(const std::vector<Event>& events) {
        const fs::path song = windir.file("song" + std::to_string(songs++) + ".mid");
        WriteFile(song, Song(events));
        const double at = (card::MonotonicNowNs() - capture_start_ns) / 1e9;
        std::string out, err;
        EXPECT_EQ(RunProgram(kMidiplay, {"-d", "0", song.string()}, &out, &err), 0) << err;
        return at;
    }
    StereoAudio StopAndRead() {
        // A last moment for the tail to be rendered, then the capture is closed by the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Ctl({"engine", "stop"});
        return ReadStereoWav(capture.string());
    }

    TempWindowsDirectory windir;
    awe::CardPorts ports{card::Open()};
    awe::EffectsEngine effects{ports};
    fs::path capture = windir.file("capture.wav");
    long capture_start_ns = 0;
    int songs = 0;
};

TEST_F(EngineE2E, Note60SoundsAt261HzAndEndsWithItsNoteOff) {
    Configure("file", "/usr/share/sounds/sf2/TimGM6mb.sf2");
    Start();
    // No reverb send: the card's power-on Hall 2 would carry the note on past its end.
    const double at = Play(std::vector<Event>{{0, {0xB0, 91, 0}}} + Note(0, 60, 20, 600) +
                           std::vector<Event>{{1400, {0xB0, 7, 100}}});
    const StereoAudio audio = StopAndRead();
    const double onset = testsupport::Onset(audio.left, at);
    ASSERT_GT(audio.Seconds(), onset + 1.3);
    const auto sounding = Span(audio.left, onset + 0.15, onset + 0.55);
    const double hz = PeakFrequency(sounding, 240, 285);
    EXPECT_NEAR(hz, 261.63, 2.6);
    // Twice the pitch and half of it are weaker: the strongest partial is the fundamental.
    EXPECT_GT(PowerAt(sounding, 261.63), PowerAt(sounding, 130.8));
    EXPECT_GT(RmsDb(sounding), -50);
    // A second after the note-off the piano has gone (its release is far shorter).
    EXPECT_LT(RmsDb(Span(audio.left, onset + 1.6, onset + 1.9)), RmsDb(sounding) - 50);
}

TEST_F(EngineE2E, MasterVolumeZeroIsSilence) {
    Configure("file", SineFont());
    awe::MixerSetMaster(ports, 0);
    Start();
    const double at = Play(Note(0, 60, 0, 500));
    const StereoAudio audio = StopAndRead();
    ASSERT_GT(audio.Seconds(), at + 0.5);
    EXPECT_LT(PeakDb(audio.left), -80);
    EXPECT_LT(PeakDb(audio.right), -80);
    // The same note at full master volume is heard.
    awe::MixerSetMaster(ports, 31);
    Start();
    const double again = Play(Note(0, 60, 0, 500));
    const StereoAudio loud = StopAndRead();
    EXPECT_GT(RmsDb(Span(loud.left, again + 0.1, again + 0.5)), -40);
}

// The tail after a note: energy from 0.3 s to 1.3 s after its note-off.
double TailDb(const StereoAudio& audio, double at) {
    return RmsDb(Span(audio.left, at + 0.6, at + 1.6));
}

TEST_F(EngineE2E, Hall2LeavesALongerTailThanRoom1AndNoSendLeavesNone) {
    Configure("file", SineFont());
    struct Case {
        int type;
        int send;
    };
    std::vector<double> tails;
    for (Case c : {Case{0, 127}, Case{4, 127}, Case{4, 0}}) {
        effects.ApplyReverbPreset(c.type);
        Start();
        const double at = Play(std::vector<Event>{{0, {0xB0, 91, c.send}}} + Note(0, 72, 20, 300) +
                               std::vector<Event>{{1700, {0xB0, 7, 100}}});
        tails.push_back(TailDb(StopAndRead(), at));
    }
    EXPECT_GT(tails[1], tails[0] + 3) << "Hall 2 " << tails[1] << " dB, Room 1 " << tails[0];
    EXPECT_LT(tails[2], -80) << "a reverb send of 0 leaves " << tails[2] << " dB";
}

// The left channel of one note from FluidSynth alone, with neither reverb nor chorus.
std::vector<float> RenderAlone(const std::string& font, int program, int key, int velocity,
                               double seconds) {
    std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(),
                                                                            delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
    std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()),
                                                                   delete_fluid_synth);
    std::vector<float> left(static_cast<std::size_t>(seconds * 44100)), right(left.size());
    if (fluid_synth_sfload(synth.get(), font.c_str(), 1) == FLUID_FAILED) {
        ADD_FAILURE() << "FluidSynth cannot load " << font;
        return left;
    }
    fluid_synth_program_change(synth.get(), 0, program);
    fluid_synth_cc(synth.get(), 0, 91, 0);
    fluid_synth_cc(synth.get(), 0, 93, 0);
    fluid_synth_noteon(synth.get(), 0, key, velocity);
    fluid_synth_write_float(synth.get(), static_cast<int>(left.size()), left.data(), 0, 1,
                            right.data(), 0, 1);
    return left;
}

// The card as powered on colours nothing: a note through the engine with both effect sends at 0
// has, band by band from 63 Hz to 8 kHz, the spectrum of the same note from FluidSynth alone,
// within 1.5 dB of the median difference (the levels differ by the mixer's gain). A card whose
// equalizer decoded as its lowest setting had -10 dB shelves at 100 Hz and 8 kHz.
TEST_F(EngineE2E, ThePowerOnCardPlaysFlat) {
    const std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    // "Seashore": a broadband sound in every band, and one of the few presets of this font that
    // carries no reverb or chorus send of its own (the card's power-on Hall 2 and Chorus 3
    // would be heard through such a send, FluidSynth alone has neither).
    constexpr int kProgram = 122, kKey = 48, kVelocity = 100;
    Configure("file", font);
    Start();
    const std::vector<Event> dry{{0, {0xB0, 91, 0}}, {0, {0xB0, 93, 0}}, {0, {0xC0, kProgram}}};
    const double at = Play(dry + Note(0, kKey, 20, 1500, kVelocity));
    const StereoAudio card = StopAndRead();
    ASSERT_GT(card.Seconds(), at + 1.3);
    // From a quarter of a second after the note-on: the attack is over in both.
    const auto heard = Span(card.left, at + 0.27, at + 1.3);

    const auto alone = Span(RenderAlone(font, kProgram, kKey, kVelocity, 1.3), 0.25, 1.3);

    const std::vector<double> centres{63, 125, 250, 500, 1000, 2000, 4000, 8000};
    const std::vector<double> a = OctaveBandsDb(heard, centres), b = OctaveBandsDb(alone, centres);
    std::vector<double> difference;
    for (std::size_t i = 0; i < centres.size(); ++i)
        difference.push_back(a[i] - b[i]);
    std::vector<double> sorted = difference;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[3] + sorted[4]) / 2;
    for (std::size_t i = 0; i < centres.size(); ++i)
        EXPECT_NEAR(difference[i], median, 1.5)
            << centres[i] << " Hz: card " << a[i] << " dB, FluidSynth alone " << b[i] << " dB";
}

// Energy of left minus right relative to left plus right.
double StereoDifference(const StereoAudio& audio, double from, double to) {
    const auto l = Span(audio.left, from, to), r = Span(audio.right, from, to);
    double diff = 0, sum = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        diff += (l[i] - r[i]) * (l[i] - r[i]);
        sum += (l[i] + r[i]) * (l[i] + r[i]);
    }
    return sum > 0 ? diff / sum : 0;
}

TEST_F(EngineE2E, ChorusWidensTheStereoDifference) {
    Configure("file", SineFont());
    effects.ApplyChorusPreset(2);
    std::vector<double> differences;
    for (int send : {0, 127}) {
        Start();
        const double at = Play(std::vector<Event>{{0, {0xB0, 93, send}}} + Note(0, 60, 20, 800));
        differences.push_back(StereoDifference(StopAndRead(), at + 0.2, at + 0.8));
    }
    EXPECT_LT(differences[0], 1e-4);
    EXPECT_GT(differences[1], 1e-3);
}

TEST_F(EngineE2E, MixerBassPlus12DbRaisesTheEnergyBelow150Hz) {
    Configure("file", SineFont());
    std::vector<double> low;
    for (int bass : {8, 14}) { // flat, +12 dB
        awe::MixerSetBass(ports, static_cast<std::uint8_t>(bass));
        Start();
        const double at = Play(Note(0, 36, 0, 700));
        low.push_back(EnergyBelow(Span(StopAndRead().left, at + 0.2, at + 0.6), 150));
    }
    EXPECT_GT(10 * std::log10(low[1] / low[0]), 8.0);
}

TEST_F(EngineE2E, FilterCutoffNrpnLowersTheEnergyAbove2kHz) {
    Configure("file", SineFont());
    std::vector<double> high;
    for (bool cutoff : {false, true}) {
        Start();
        std::vector<Event> song = Note(0, 96, 50, 700); // 2093 Hz
        if (cutoff)                                     // NRPN 127/21 "Initial cutoff" = 10: 720 Hz
            song = std::vector<Event>{{0, {0xB0, 99, 127}},
                                      {0, {0xB0, 98, 21}},
                                      {0, {0xB0, 6, (10 + 8192) / 128}},
                                      {0, {0xB0, 38, (10 + 8192) % 128}}} +
                   song;
        const double at = Play(song);
        high.push_back(EnergyAbove(Span(StopAndRead().left, at + 0.2, at + 0.6), 2000));
    }
    EXPECT_LT(10 * std::log10(high[1] / high[0]), -10.0);
}

TEST_F(EngineE2E, AUserBankSoundsAtItsBankOnlyAndClearingItStopsIt) {
    // The file's bank 0 becomes user bank 5; its bank 1 must not appear as bank 6.
    Configure("file", SineFont());
    const std::string bank_file = windir.file("user.sf2").string();
    WriteFile(bank_file, SineSoundFont({{0, 0, 261.63}, {1, 0, 440.0}}));
    ASSERT_EQ(card::SetEmulation(3), card::ManagerResult::Ok); // User synth: the ROM is silent
    ASSERT_EQ(card::LoadUserBank(5, bank_file), card::ManagerResult::Ok);
    Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the engine sees the bank
    auto bank = [](int b, int at) {
        return std::vector<Event>{{at, {0xB0, 0, b}}, {at, {0xC0, 0}}};
    };
    const double first = Play(bank(5, 0) + Note(0, 60, 20, 400));
    // Apart, so that what a busy machine leaves late of the first note is not taken for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double shadow = Play(bank(6, 0) + Note(0, 60, 20, 400));
    ASSERT_EQ(card::ClearUserBank(5), card::ManagerResult::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double cleared = Play(bank(5, 0) + Note(0, 60, 20, 400));
    const StereoAudio audio = StopAndRead();
    const auto user = Span(audio.left, first + 0.15, first + 0.4);
    EXPECT_GT(RmsDb(user), -40);
    EXPECT_NEAR(PeakFrequency(user, 240, 460), 261.63, 2.6);
    EXPECT_LT(PeakDb(Span(audio.left, shadow + 0.1, shadow + 0.45)), -80) << "bank 6 sounded";
    EXPECT_LT(PeakDb(Span(audio.left, cleared + 0.05, cleared + 0.5)), -80)
        << "cleared bank sounded";
}

// A power cycle reaches the engine that plays: the held note ends, and the card's controllers
// and user banks are those of a card just switched on.
TEST_F(EngineE2E, AwePowerCycleEndsHeldNotesAndResetsChannelsAndBanks) {
    Configure("file", SineFont());
    const std::string bank_file = windir.file("user.sf2").string();
    WriteFile(bank_file, SineSoundFont({{0, 0, 523.25}}));
    ASSERT_EQ(card::LoadUserBank(5, bank_file), card::ManagerResult::Ok);
    Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the engine sees the bank
    auto now = [this] { return (card::MonotonicNowNs() - capture_start_ns) / 1e9; };
    card::SynthShortMessage(0x007F3C90); // held on channel 0, never released
    card::SynthShortMessage(0x000007B1); // channel 1 turned down to nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = now();
    Ctl({"reset"});
    const double reset = now(); // done once the command has returned
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the banks are followed
    // Channel 1 plays at its power-on volume; bank 5 falls to the ROM's sounds again.
    const double after = now();
    card::SynthShortMessage(0x000500B1);
    card::SynthShortMessage(0x000000C1);
    card::SynthShortMessage(0x007F4391); // key 67: a fifth above the held note
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    card::SynthShortMessage(0x00004381);
    const StereoAudio audio = StopAndRead();
    ASSERT_GT(audio.Seconds(), after + 0.4);
    EXPECT_GT(RmsDb(Span(audio.left, before - 0.3, before - 0.05)), -40) << "the held note";
    EXPECT_LT(PeakDb(Span(audio.left, reset + 0.1, after)), -80) << "sounds on after the reset";
    const auto played = Span(audio.left, after + 0.15, after + 0.4);
    EXPECT_GT(RmsDb(played), -40) << "channel 1 stays at volume 0";
    // The ROM's sine at key 67, not the user bank's (an octave higher) nor the held note.
    EXPECT_NEAR(PeakFrequency(played, 200, 900), 392.0, 4.0) << "the cleared user bank played";
}

TEST_F(EngineE2E, StartsOnFirstUseAndEndsWhenIdle) {
    Configure("file", SineFont(), "IdleSeconds=1\n");
    EXPECT_EQ(JsonText(Ctl({"engine", "status"}), "state"), "stopped");
    // Opening the card's synth (midiplay) starts the engine; nothing is started by hand.
    const fs::path song = windir.file("first.mid");
    WriteFile(song, Song(Note(0, 60, 300, 700)));
    std::string out, err;
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", "0", song.string()}, &out, &err), 0) << err;
    const std::string running = Ctl({"engine", "status"});
    EXPECT_EQ(JsonText(running, "state"), "running") << running;
    EXPECT_GE(JsonNumber(running, "played"), 2) << running;
    // A second and a bit without MIDI and without an open device: it has ended, capture whole.
    std::string state;
    for (int i = 0; i < 60 && state != "stopped"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = JsonText(Ctl({"engine", "status"}), "state");
    }
    EXPECT_EQ(state, "stopped");
    const StereoAudio audio = ReadStereoWav(capture.string());
    EXPECT_GT(RmsDb(audio.left), -60);
    EXPECT_EQ(fs::file_size(capture), 44 + 4 * audio.frames());
}

TEST_F(EngineE2E, SilentStatesSayWhyAndNothingFails) {
    struct Case {
        const char* name;
        std::string output;
        std::string soundfont_bytes; // empty: the sine font
        const char* reason;
    };
    const std::vector<Case> cases{
        {"no output", "none", "", "Output=none"},
        {"damaged SoundFont", "file", "RIFF\x10\0\0\0sfbkLIST", "SoundFont"},
        {"no audio server", "jack", "", "no audio output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string soundfont = SineFont();
        if (!c.soundfont_bytes.empty())
            WriteFile(soundfont, c.soundfont_bytes);
        Configure(c.output, soundfont);
        const std::string started = Ctl({"engine", "start"});
        EXPECT_EQ(JsonText(started, "state"), "silent") << started;
        // MIDI still goes in, and every program still succeeds.
        const fs::path song = windir.file("silent.mid");
        WriteFile(song, Song(Note(0, 60, 0, 100)));
        std::string out, err;
        EXPECT_EQ(RunProgram(kMidiplay, {"-d", "0", song.string()}, &out, &err), 0) << err;
        const std::string status = Ctl({"status"});
        EXPECT_NE(JsonText(status, "reason").find(c.reason), std::string::npos) << status;
        EXPECT_EQ(JsonText(status, "state"), "silent");
        EXPECT_GE(JsonNumber(status, "received"), 2);
        Ctl({"engine", "stop"});
    }
}

// A real audio path: a PulseAudio server of the test's own with a null sink, recorded from the
// sink's monitor. The server runs as whoever runs the test (root included).
class PulseServer {
public:
    explicit PulseServer(const fs::path& dir) : dir_(dir) {
        WriteFile(dir / "server.pa",
                  "load-module module-null-sink sink_name=enginetest rate=44100\n"
                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                      (dir / "native").string() + "\nset-default-sink enginetest\n");
        server_ = "unix:" + (dir / "native").string();
        pid_ = Spawn({"pulseaudio", "-n", "-F", (dir / "server.pa").string(), "--daemonize=no",
                      "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                      "--log-target=stderr"},
                     dir / "server.log");
        for (int i = 0; i < 100 && !fs::exists(dir / "native"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~PulseServer() {
        Stop(recorder_);
        Stop(pid_);
    }
    bool ready() const { return pid_ > 0 && fs::exists(dir_ / "native"); }
    const std::string& server() const { return server_; }
    // Raw 16-bit stereo frames: a WAV header would be left unfinished when parec is ended.
    void Record(const fs::path& raw) {
        recorder_ = Spawn({"parec", "--server=" + server_, "-d", "enginetest.monitor",
                           "--rate=44100", "--channels=2", "--format=s16le", "--latency-msec=20"},
                          dir_ / "parec.log", raw);
    }
    void StopRecording() { Stop(recorder_); }

private:
    pid_t Spawn(const std::vector<std::string>& words, const fs::path& log,
                const fs::path& out = {}) {
        std::vector<char*> argv;
        std::vector<std::string> copy = words;
        for (auto& w : copy)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (out.empty() ? log : out).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT, 0644);
        std::vector<std::string> env_text{"HOME=" + dir_.string(),
                                          "XDG_RUNTIME_DIR=" + dir_.string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> env;
        for (auto& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static void Stop(pid_t& pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    fs::path dir_;
    std::string server_;
    pid_t pid_ = -1, recorder_ = -1;
};

TEST_F(EngineE2E, PlaysThroughAPulseAudioServer) {
    const fs::path run = MakeTempFolder("pulse");
    PulseServer pulse(run);
    ASSERT_TRUE(pulse.ready()) << ReadFile(run / "server.log");
    setenv("PULSE_SERVER", pulse.server().c_str(), 1);
    WriteFile(windir.file("AWE32HW.INI"), "[Engine]\nOutput=auto\nSoundFont=" + SineFont() + "\n");
    awe::MixerSetMaster(ports, 31);
    awe::MixerSetMidi(ports, 31);
    const std::string status = Ctl({"engine", "start"});
    EXPECT_EQ(JsonText(status, "output"), "pulseaudio") << status;
    pulse.Record(run / "monitor.raw");
    // The recording has begun once its first frames are in the file.
    for (int i = 0; i < 300 && ReadFile(run / "monitor.raw").size() < 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const fs::path song = windir.file("pulse.mid");
    WriteFile(song, Song(Note(0, 60, 0, 700)));
    std::string out, err;
    EXPECT_EQ(RunProgram(kMidiplay, {"-d", "0", song.string()}, &out, &err), 0) << err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pulse.StopRecording();
    Ctl({"engine", "stop"});
    unsetenv("PULSE_SERVER");
    const StereoAudio audio = ReadStereoRaw((run / "monitor.raw").string());
    ASSERT_GT(audio.Seconds(), 0.5) << ReadFile(run / "parec.log");
    // A server's own clock and its glitches on a busy machine smear the pitch a little (the
    // captures above measure it exactly); within 4 % still tells a semitone off.
    EXPECT_NEAR(PeakFrequency(audio.left, 240, 285), 261.63, 261.63 * 0.04);
    EXPECT_GT(PeakDb(audio.left), -40);
    std::error_code ec;
    if (!HasFailure())
        fs::remove_all(run, ec);
}

} // namespace
