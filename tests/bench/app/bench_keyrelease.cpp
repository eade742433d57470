// A key's release on a real X server (Xvfb of its own, the key pressed and released through
// XTest) to its note-off at the MIDI sender: with the detectable auto-repeat the server grants,
// and with the wait for a repeat press that a refusing server leaves.
#include "keyboard/keyboardpiano.h"
#include "station/context.h"
#include "station/midiout.h"
#include "tests/support/nullportbus.h"
#include "tests/support/xkeyboard.h"
#include "tests/support/xvfb.h"

#include <QGuiApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kKeyQ = 24;

// Points at main's local Xvfb; main sets it before the benchmarks run, and nothing uses it after
// they end.
testsupport::Xvfb* server = nullptr;

// Each iteration presses the key, waits for the note-on, releases it and times up to the note-off;
// force_wait picks the hook constructor that makes it wait for a repeat press.
void ReleaseToNoteOff(benchmark::State& state, bool force_wait) {
    testsupport::XKeyboard keyboard(server->display());
    if (!keyboard.ok()) {
        state.SkipWithError("no XTest on the display");
        return;
    }
    Clock::time_point note_off{};
    bool on = false, off = false;
    station::MidiOutput midi([&](std::uint32_t m) {
        // The status is the low byte of the packed message and the mask drops the channel, so 0x80
        // to 0x8F count as note-off. The time is taken here, so the event loop's return below is
        // not measured.
        if ((m & 0xF0) == 0x80) {
            note_off = Clock::now();
            off = true;
        } else if ((m & 0xF0) == 0x90) {
            on = true;
        }
    });
    midi.UseManager = true;
    testsupport::NullPortBus bus;
    station::AppContext ctx(midi, bus);
    ctx.CaptureKeys = true;
    std::unique_ptr<keyboard::KeyHook> hook = force_wait
                                                  ? std::make_unique<keyboard::KeyHook>(ctx, true)
                                                  : std::make_unique<keyboard::KeyHook>(ctx);
    QWindow window;
    window.setGeometry(0, 0, 200, 100);
    window.show();
    window.requestActivate();
    // Key events go to the active window, so events are pumped until activation, for ten seconds
    // at most.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!window.isActive() && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->installEventFilter(hook.get());
    std::vector<double> samples;
    for (auto _ : state) {
        // Cleared before the press so that the previous iteration's messages cannot end either
        // wait.
        on = off = false;
        keyboard.Press(kKeyQ);
        while (!on)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Read before the request, so the time includes sending the release through XTest.
        const auto released = Clock::now();
        keyboard.Release(kKeyQ);
        while (!off)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(note_off - released).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    qApp->removeEventFilter(hook.get());
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    // Index q times the count, kept inside the sorted samples: of 2000, p99 is index 1980; of 100,
    // index 99, the largest.
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samples.back();
    state.counters["waits"] = hook->WaitsForRepeatPress() ? 1 : 0;
}

void BM_ReleaseToNoteOffDetectableRepeat(benchmark::State& state) {
    ReleaseToNoteOff(state, false);
}
BENCHMARK(BM_ReleaseToNoteOffDetectableRepeat)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_ReleaseToNoteOffWaitingForARepeatPress(benchmark::State& state) {
    ReleaseToNoteOff(state, true);
}
BENCHMARK(BM_ReleaseToNoteOffWaitingForARepeatPress)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    testsupport::Xvfb x;
    if (!x.ok())
        return 1;
    server = &x;
    // Qt reads both when the application object is built, so they are set first.
    qputenv("DISPLAY", QByteArray::fromStdString(x.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        // The block ends the application while the X server it is connected to still runs.
        QGuiApplication application(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
