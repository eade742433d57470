// What the card's view costs while a dense song plays: one frame (the snapshot followed and
// every changed strip, key and number painted) with 16 channels of notes, controllers and bend
// reaching the card's ring at about 3,000 messages a second. Reported: the time a frame, its
// share of a core at 30 frames a second, and the allocations a frame; and, for the frames that
// follow the ring alone, the snapshot without the window.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "tests/support/testwindir.h"
#include "view/cardreader.h"
#include "view/viewwindow.h"

#include <QApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<std::uint64_t> g_allocations{0};

// The song: every channel plays a note every 5 ms in turn with a controller and a bend, so
// every strip and a dozen keys change at each frame.
class DenseSong {
public:
    DenseSong() : thread_([this] { Run(); }) {}
    ~DenseSong() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        card::MidiRing& ring = card::MapEngineShared()->ring;
        std::uint32_t step = 0;
        while (!stop_) {
            for (std::uint32_t ch = 0; ch < 16; ++ch) {
                const std::uint32_t key = 36 + (step * 7 + ch * 5) % 60;
                const std::uint64_t now = card::MonotonicNowNs();
                card::RingAppendShort(ring, (0x90 | ch) | key << 8 | 100u << 16, now);
                card::RingAppendShort(ring, (0x80 | ch) | ((key + 60 - 7) % 60 + 36) << 8, now);
                if (step % 4 == 0)
                    card::RingAppendShort(ring, (0xB0 | ch) | 11u << 8 | (step % 128) << 16, now);
                if (step % 8 == 0)
                    card::RingAppendShort(ring, (0xE0 | ch) | (step % 128) << 16, now);
            }
            ++step;
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Frame(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    view::ViewWindow window("MIDI Monitor");
    window.resize(1240, 720);
    window.show();
    QApplication::processEvents();
    DenseSong song;
    std::uint64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(view::kFrameMs)); // not timed
        const std::uint64_t before = g_allocations.load();
        const auto start = std::chrono::steady_clock::now();
        window.Tick();
        QApplication::processEvents(); // the paints the frame asked for
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += g_allocations.load() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = seconds / frames * 1e6;
    state.counters["core_percent_at_30fps"] = seconds / frames * 30.0 * 100.0;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(Frame)->Iterations(150)->Unit(benchmark::kMillisecond)->UseRealTime();

void SnapshotAlone(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    view::CardReader reader;
    DenseSong song;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(view::kFrameMs));
        state.ResumeTiming();
        const std::uint64_t before = g_allocations.load();
        benchmark::DoNotOptimize(reader.Refresh(card::MonotonicNowNs()));
        allocations += g_allocations.load() - before;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(SnapshotAlone)->Iterations(150)->Unit(benchmark::kMicrosecond);

} // namespace

// Every allocation of the process counted (the song's thread allocates nothing).
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
