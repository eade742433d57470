// awe32engine: the card's sound engine. Started by the card on first use (or by
// `awe32ctl engine start`), one per Windows directory; it plays the card's MIDI ring through
// FluidSynth and ends when it has been idle for a while, or when asked to.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "card/outputlevel.h"
#include "card/relaxedfield.h"
#include "card/soundfont.h"
#include "platform/program/commandline.h"
#include "platform/windows/singleinstance.h"
#include "platform/windows/windir.h"
#include "programs/awe32engine/enginesettings.h"
#include "programs/awe32engine/jackrate.h"
#include "programs/awe32engine/soundengine.h"
#include "programs/daemon/daemonstart.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fluidsynth.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kUsage[] = R"(Usage: awe32engine [--detach]
The sound engine of the AWE32 card of the Windows directory ($WINDIR).
The card starts it when a program first plays MIDI to it; it ends after a
time without MIDI. Settings: AWE32HW.INI [Engine] Output= (auto, pulseaudio,
jack, alsa, file, none), Capture=PATH.wav, SoundFont=PATH.sf2, BufferMs=,
IdleSeconds=, Limiter=1 (0: off).

Options:
  --detach     run in the background (the first process ends once it runs)
  -h, --help   show this help
  --version    show the version
)";

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

// FluidSynth's last error, from whichever thread logs it (the audio thread included): a fixed
// buffer that one writer at a time fills, read while the drivers are opened.
struct LastError {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::atomic<bool> set{false};
    char text[256] = {};
};
LastError g_last_error;

void FluidLog(int level, const char* message, void*) {
    if (level > FLUID_ERR || !message || g_last_error.busy.test_and_set(std::memory_order_acquire))
        return;
    std::strncpy(g_last_error.text, message, sizeof g_last_error.text - 1);
    g_last_error.set.store(true, std::memory_order_release);
    g_last_error.busy.clear(std::memory_order_release);
}

std::string LastFluidError() {
    if (!g_last_error.set.load(std::memory_order_acquire) ||
        g_last_error.busy.test_and_set(std::memory_order_acquire))
        return {};
    std::string text = g_last_error.text;
    g_last_error.busy.clear(std::memory_order_release);
    return text;
}

void ClearFluidError() {
    g_last_error.set.store(false, std::memory_order_release);
}

// SIGTERM and SIGINT end the engine whatever it waits for: no call is restarted after them.
void CatchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// A PulseAudio (or PipeWire) server is reachable: its socket, or a server named outright.
bool PulseServerPresent() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return Exists(std::string(runtime) + "/pulse/native");
    return Exists("/run/user/" + std::to_string(getuid()) + "/pulse/native");
}

// Renders in real time into the capture alone: one period every period, on the clock.
class FileOutput {
public:
    FileOutput(engine::SoundEngine& engine, int period_frames, card::EngineShared& shared)
        : engine_(engine), period_(period_frames), rate_(engine.sample_rate()) {
        __atomic_store_n(&shared.capture_start_ns, card::MonotonicNowNs(), __ATOMIC_RELEASE);
        thread_ = std::thread([this, &shared] { Run(shared); });
    }
    ~FileOutput() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run(card::EngineShared& shared) {
        std::vector<float> left(period_), right(period_);
        timespec next{};
        const std::uint64_t start = __atomic_load_n(&shared.capture_start_ns, __ATOMIC_ACQUIRE);
        std::uint64_t frames = 0;
        while (!stop_) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            engine_.Render(period_, left.data(), right.data());
            frames += static_cast<std::uint64_t>(period_);
            const std::uint64_t due = start + frames * 1'000'000'000ull / rate_;
            next.tv_sec = static_cast<time_t>(due / 1'000'000'000ull);
            next.tv_nsec = static_cast<long>(due % 1'000'000'000ull);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
        }
    }
    engine::SoundEngine& engine_;
    int period_;
    std::uint64_t rate_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

fluid_audio_driver_t* OpenDriver(engine::SoundEngine& engine, const char* name) {
    fluid_settings_setstr(engine.settings(), "audio.driver", name);
    ClearFluidError();
    return new_fluid_audio_driver2(engine.settings(), engine::SoundEngine::Callback, &engine);
}

struct State {
    card::EngineShared& shared;
    std::string output = "none";
    std::string soundfont;
    std::string reason;
    std::string mt32;
    std::vector<std::string> warnings; // beside any state: bad settings, a capture that fails
    void Publish(card::EngineRunState state) {
        std::string text = reason;
        for (const auto& warning : warnings)
            text += (text.empty() ? "warning: " : "; warning: ") + warning;
        card::PublishEngineTexts(shared, output, soundfont, text, mt32);
        __atomic_store_n(&shared.state, static_cast<std::uint32_t>(state), __ATOMIC_RELEASE);
    }
};

// Plays through a driver of FluidSynth, or through `tried` says why none opened.
fluid_audio_driver_t* OpenOutput(engine::SoundEngine& engine, engine::OutputKind kind,
                                 std::string& output, std::string& why) {
    auto error_or = [](const char* fallback) {
        const std::string error = LastFluidError();
        return error.empty() ? std::string(fallback) : error;
    };
    fluid_audio_driver_t* driver = nullptr;
    if (kind != engine::OutputKind::Auto) {
        const char* name = engine::OutputName(kind);
        if ((driver = OpenDriver(engine, name)))
            output = name;
        else
            why = std::string("no audio output: ") + name + ": " + error_or("cannot be opened");
        return driver;
    }
    std::string tried;
    if (PulseServerPresent()) {
        if ((driver = OpenDriver(engine, "pulseaudio")))
            output = "pulseaudio";
        else
            tried += "PulseAudio: " + error_or("refused") + "; ";
    } else {
        tried += "no PulseAudio or PipeWire server; ";
    }
    if (!driver) {
        if ((driver = OpenDriver(engine, "jack")))
            output = "jack";
        else
            tried += "no JACK server; ";
    }
    if (!driver) {
        if ((driver = OpenDriver(engine, "alsa")))
            output = "alsa";
        else
            tried += "ALSA: " + error_or("no device");
    }
    if (!driver)
        why = "no audio output: " + tried;
    return driver;
}

int Run(programs::DaemonStart& start) {
    std::string error;
    card::EngineShared* mapped = card::MapEngineShared(&error);
    if (!mapped)
        return start.Fail("the card cannot be reached: " + error);
    card::EngineShared& shared = *mapped;
    const std::filesystem::path windir = platform::WindowsDirectory();
    platform::SingleInstance instance("AWE32ENGINE", windir);
    if (!instance.Acquire()) {
        start.Ready(); // one runs already: the card has its engine
        return 0;
    }
    start.Ready();
    // Its own folder is the card's: nothing of the starter's is held busy.
    if (chdir(windir.c_str()) != 0)
        std::cerr << "awe32engine: cannot change to " << windir << '\n';

    const std::uint64_t started = card::MonotonicNowNs();
    __atomic_store_n(&shared.stop_requested, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&shared.capture_start_ns, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&shared.pid, static_cast<std::uint32_t>(getpid()), __ATOMIC_RELEASE);
    __atomic_store_n(&shared.started_ns, started, __ATOMIC_RELEASE);
    State state{shared, "none", "", "", "", {}};
    state.Publish(card::EngineRunState::Starting);

    // Play what woke the engine, not what was left in the ring long before (counted as lost).
    card::RingReader reader(shared.ring);
    const std::uint64_t attempt = __atomic_load_n(&shared.start_attempt_ns, __ATOMIC_ACQUIRE);
    const std::uint64_t since = (attempt != 0 && attempt <= started ? attempt : started);
    reader.SkipOlderThan(since > 500'000'000 ? since - 500'000'000 : 0);

    const engine::EngineSettings settings = engine::ReadEngineSettings(windir);
    for (const auto& warning : settings.warnings)
        std::cerr << "awe32engine: " << warning << '\n';
    state.warnings = settings.warnings;
    state.soundfont = settings.soundfont;
    // Asked of the driver: two periods a buffer. What it really gives is the callback's length.
    const int period = std::max(64, settings.buffer_ms * 441 / 10 / 2);

    engine::SoundEngine engine(shared, reader, settings.limiter);
    fluid_settings_setint(engine.settings(), "audio.period-size", period);
    fluid_settings_setint(engine.settings(), "audio.periods", 2);
    fluid_settings_setint(engine.settings(), "audio.jack.autoconnect", 1);
    fluid_settings_setstr(engine.settings(), "audio.pulseaudio.media-role", "music");
    // Played through JACK, the synth runs at the server's rate (the others resample).
    const bool jack_likely = settings.output == engine::OutputKind::Jack ||
                             (settings.output == engine::OutputKind::Auto && !PulseServerPresent());
    if (jack_likely)
        if (const auto rate = engine::JackServerRate())
            fluid_settings_setnum(engine.settings(), "synth.sample-rate", *rate);

    bool sound = false;
    fluid_audio_driver_t* driver = nullptr;
    std::unique_ptr<FileOutput> file_output;
    const card::SoundFontReadResult check = card::ReadSoundFontHeaders(settings.soundfont);
    if (!check.headers) {
        state.reason = "SoundFont " + settings.soundfont + ": " + check.reason;
    } else if (settings.output == engine::OutputKind::None) {
        state.reason = "Output=none in AWE32HW.INI [Engine]";
    } else if (!engine.Open(settings.soundfont, &state.reason)) {
        if (const std::string fluid = LastFluidError(); !fluid.empty())
            state.reason += ": " + fluid;
    } else {
        state.mt32 = engine.mt32_text();
        std::string capture_error;
        if (settings.output == engine::OutputKind::File) {
            if (engine.StartCapture(settings.capture, &capture_error)) {
                file_output = std::make_unique<FileOutput>(engine, period, shared);
                state.output = "file";
                sound = true;
            } else {
                state.reason = capture_error;
            }
        } else if ((driver = OpenOutput(engine, settings.output, state.output, state.reason))) {
            sound = true;
            engine.FollowDriverRate(); // a JACK server's own rate
            if (!settings.capture.empty() && !engine.StartCapture(settings.capture, &capture_error))
                state.warnings.push_back(capture_error); // still heard
        }
    }
    state.Publish(sound ? card::EngineRunState::Running : card::EngineRunState::Silent);

    // The control loop: the card's registers, requests, the manager's banks, idleness. It
    // writes nothing to the card's records while nothing happens.
    std::uint64_t last_activity = started;
    std::uint64_t last_manager = 0;
    std::string capture_problem;
    const std::uint64_t idle_ns =
        static_cast<std::uint64_t>(settings.idle_seconds) * 1'000'000'000ull;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uint64_t now = card::MonotonicNowNs();
        if (__atomic_load_n(&shared.stop_requested, __ATOMIC_ACQUIRE))
            break;
        if (!Exists(windir.string()))
            break; // the Windows directory is gone, and its card with it
        if (sound) {
            engine.FollowRegisters();
            last_activity = std::max(last_activity, engine.last_activity_ns());
            const auto frames = static_cast<std::uint64_t>(engine.block_frames());
            if (frames != card::LoadRelaxed(shared.period_frames))
                __atomic_store_n(&shared.period_frames, frames, __ATOMIC_RELEASE);
            if (now - last_manager > 200'000'000) {
                card::PublishVoices(shared, fluid_synth_get_active_voice_count(engine.synth()),
                                    fluid_synth_get_polyphony(engine.synth()));
                engine.FollowManager();
                engine.FollowQuiet(now);
                last_manager = now;
                if (std::string problem = engine.CaptureProblem(); problem != capture_problem) {
                    capture_problem = problem;
                    state.warnings.push_back(problem);
                    state.Publish(card::EngineRunState::Running);
                }
            }
        } else {
            // Silent: what arrives is taken, and counted as dropped (it is not played).
            while (reader.Discard(now))
                last_activity = now;
        }
        if (now - last_activity > idle_ns && !card::AnyDeviceOpen(shared))
            break;
    }

    if (driver)
        delete_fluid_audio_driver(driver);
    file_output.reset();
    engine.StopCapture(); // the capture is complete before the engine says it ended
    while (reader.Discard(card::MonotonicNowNs())) {
    } // what was not played is counted
    __atomic_store_n(&shared.capture_start_ns, 0, __ATOMIC_RELEASE);
    state.Publish(card::EngineRunState::Stopped);
    __atomic_store_n(&shared.pid, 0u, __ATOMIC_RELEASE);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool detach = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (const auto code = platform::StandardOption(word, "awe32engine", kUsage))
            return *code;
        if (word != "--detach")
            return platform::BadCommandLine("awe32engine", "unknown argument '" + word + "'");
        detach = true;
    }
    programs::DaemonStart start("awe32engine");
    if (detach && !start.Detach())
        return start.Fail("cannot start in the background");
    // Jack's client library would otherwise start a server of its own when none runs.
    setenv("JACK_NO_START_SERVER", "1", 1);
    CatchSignal(SIGTERM);
    CatchSignal(SIGINT);
    std::signal(SIGPIPE, SIG_IGN);
    fluid_set_log_function(FLUID_PANIC, FluidLog, nullptr);
    fluid_set_log_function(FLUID_ERR, FluidLog, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    try {
        return Run(start);
    } catch (const std::exception& e) {
        return start.Fail(e.what());
    }
}
