// What MERIDOLA costs where a user feels it: a key on its way to the MIDI driver, and the time
// from start to its main window painted whole, measured beside another Qt MIDI keyboard
// program under a window manager.
#include "keyboard/keyboardpiano.h"
#include "platform/windows/midiout.h"
#include "station/context.h"
#include "station/midiout.h"
#include "tests/support/nullportbus.h"
#include "tests/support/testwindir.h"
#include "tests/support/xvfb.h"
#include "xprobe.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One key event per iteration (press and release in turn) through the hook, MidiSend, the
// multimedia system and the driver host into the driver of `device_name`.
void KeyThroughHook(benchmark::State& state, const char* device_name) {
    platform::UnloadMidiDrivers();
    station::MidiOutput midi{[](std::uint32_t) {}};
    const auto names = midi.FillMidiDeviceList();
    int device = -1;
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i].find(device_name) != std::string::npos)
            device = static_cast<int>(i) - 1;
    if (device < 0 || !midi.MidiDeviceOpen(static_cast<std::uint16_t>(device))) {
        state.SkipWithError("the device cannot be opened");
        return;
    }
    testsupport::NullPortBus bus;
    station::AppContext ctx(midi, bus);
    ctx.CaptureKeys = true;
    keyboard::KeyHook hook(ctx);
    QWindow window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    bool down = false;
    for (auto _ : state) {
        down = !down;
        benchmark::DoNotOptimize(hook.eventFilter(&window, down ? &press : &release));
    }
    midi.MidiDeviceClose();
    platform::UnloadMidiDrivers();
}

void BM_KeyToTheCardsSynthDriver(benchmark::State& state) {
    KeyThroughHook(state, "Sound Blaster");
}
BENCHMARK(BM_KeyToTheCardsSynthDriver);

// The monitor writes each message as a line of its log: a file append per key.
void BM_KeyToTheMidiMonitor(benchmark::State& state) {
    KeyThroughHook(state, "MIDI Monitor");
}
BENCHMARK(BM_KeyToTheMidiMonitor);

// A window can be drawn into several times on its way up (a first paint, a resize, a late
// fill); it is complete once nothing more is drawn for this long.
constexpr auto kQuiet = 300ms;

pid_t Spawn(const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Seconds from the start of `program` to the last drawing into its main window before the
// window stays as it is; negative when it shows no main window within ten seconds. The
// program is then asked to end and waited for.
double SecondsToMainWindowPainted(benchapp::XProbe& probe, const std::vector<std::string>& words,
                                  const std::map<std::string, std::string>& env) {
    probe.Reset();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(words, env);
    std::optional<std::chrono::steady_clock::time_point> last_drawn;
    double seconds = -1;
    while (std::chrono::steady_clock::now() - start < 10s) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        const bool watching = probe.WatchMainWindow(pid);
        const bool drawn = probe.Drawn(1);
        const auto now = std::chrono::steady_clock::now();
        if (watching && drawn) {
            last_drawn = now;
        } else if (last_drawn && now - *last_drawn >= kQuiet) {
            seconds = std::chrono::duration<double>(*last_drawn - start).count();
            break;
        }
    }
    End(pid);
    return seconds;
}

// Each program's main window, painted whole, on a display with a window manager.
void BM_StartToMainWindowBesideVmpk(benchmark::State& state) {
    testsupport::Xvfb x;
    if (!x.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    // MERIDOLA runs from a fresh program folder; the programs get a fresh home.
    const fs::path program_dir = testsupport::MakeTempFolder("bench-meridola");
    const fs::path home = testsupport::MakeTempFolder("bench-home");
    fs::copy_file(testsupport::BinDir() / "meridola", program_dir / "meridola");
    fs::copy_file(testsupport::BinDir() / "MERIDOLA.INI", program_dir / "MERIDOLA.INI");
    // The copied program is away from the build's lib/meridola/ that its RUNPATH names.
    const std::map<std::string, std::string> env{
        {"DISPLAY", x.display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"LD_LIBRARY_PATH", testsupport::LibDir().string()},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()}};
    benchapp::XProbe probe(x.display());
    const pid_t manager = Spawn({"openbox", "--sm-disable"}, env);
    for (int i = 0; i < 1000 && probe.ok() && !probe.Managed(); ++i)
        std::this_thread::sleep_for(10ms);
    double meridola_total = 0, vmpk_total = 0;
    int runs = 0;
    if (!probe.ok() || !probe.Managed()) {
        state.SkipWithError("no window manager (openbox) or no XDamage on the display");
    } else {
        for (auto _ : state) {
            const double meridola =
                SecondsToMainWindowPainted(probe, {(program_dir / "meridola").string()}, env);
            const double vmpk = SecondsToMainWindowPainted(probe, {"vmpk"}, env);
            if (meridola < 0 || vmpk < 0) {
                state.SkipWithError(meridola < 0 ? "MERIDOLA showed no main window"
                                                 : "vmpk showed no main window");
                break;
            }
            state.SetIterationTime(meridola);
            meridola_total += meridola;
            vmpk_total += vmpk;
            ++runs;
        }
    }
    End(manager);
    if (runs > 0) {
        state.counters["meridola_ms"] = 1000 * meridola_total / runs;
        state.counters["vmpk_ms"] = 1000 * vmpk_total / runs;
        state.counters["ratio"] = meridola_total / vmpk_total; // below 1: MERIDOLA is faster
    }
    fs::remove_all(program_dir);
    fs::remove_all(home);
}
BENCHMARK(BM_StartToMainWindowBesideVmpk)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    testsupport::TempWindowsDirectory windir;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
