// How close to its time the sequencer sends each event. The MIDI Monitor stamps every message
// on the monotonic clock the sequencer keeps time by; an event's error is how much later than
// its time in the song it came, counted from when the song began. A busy machine is a spinning
// thread of normal priority on every processor; meanwhile the caller asks for the mode every
// 20 ms, as the window's timer asks for the position.
#include "platform/windows/mcisequencer.h"
#include "platform/windows/midiout.h"
#include "platform/windows/profile.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr int kEvents = 600;
constexpr int kSpacingMs = 3;
// 25 frames a second, 40 ticks a frame: a tick is a millisecond.
constexpr std::uint16_t kMillisecondTicks = 0xE728;

std::string Song() {
    std::string track;
    for (int i = 0; i < kEvents; ++i) {
        const int delta = i == 0 ? 0 : kSpacingMs;
        const int note = 0x30 + i / 2 % 24;
        track += smftest::B({delta, i % 2 == 0 ? 0x90 : 0x80, note, 0x40});
    }
    return smftest::Smf(0, kMillisecondTicks, {track + smftest::kEndOfTrack});
}

std::vector<long long> Stamps(const std::filesystem::path& log) {
    std::vector<long long> stamps;
    std::istringstream in(testsupport::ReadFile(log));
    for (std::string line; std::getline(in, line);)
        stamps.push_back(std::stoll(line.substr(0, line.find(' '))));
    return stamps;
}

class BusyMachine {
public:
    explicit BusyMachine(bool busy) {
        if (!busy)
            return;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            spinners_.emplace_back([this] {
                volatile unsigned long work = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    work = work + 1;
            });
    }
    ~BusyMachine() {
        stop_.store(true);
        for (auto& spinner : spinners_)
            spinner.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// Arguments: real time asked for (0/1), busy machine (0/1).
void BM_SequencerTiming(benchmark::State& state) {
    const bool real_time = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    testsupport::TempWindowsDirectory windir;
    platform::UnloadMidiDrivers();
    platform::WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                                        std::string_view("MIDI Monitor"), "SYSTEM.INI");
    testsupport::WriteFile(windir.file("timing.mid"), Song());
    const auto log = windir.file("MIDIMON.LOG");

    std::vector<double> errors_us;
    bool granted = false;
    for (auto _ : state) {
        std::filesystem::remove(log);
        platform::MciSequencer seq(real_time ? platform::MciSequencer::Priority::RealTime
                                             : platform::MciSequencer::Priority::Normal);
        granted = seq.PlaysInRealTime();
        if (seq.Open(windir.file("timing.mid").string()) != platform::MCIERR_NOERROR) {
            state.SkipWithError("the song does not open");
            break;
        }
        {
            BusyMachine machine(busy);
            seq.Play();
            while (seq.Mode() == platform::McMode::Playing)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        seq.Close();
        const std::vector<long long> stamps = Stamps(log);
        if (stamps.size() < static_cast<std::size_t>(kEvents)) {
            state.SkipWithError("events went missing");
            break;
        }
        // No event goes out before its time: the earliest one against its time in the song
        // marks when the song began, a few microseconds after the sequencer's own start.
        long long began = stamps[0];
        for (int i = 0; i < kEvents; ++i)
            began = std::min(began, stamps[i] - static_cast<long long>(i) * kSpacingMs * 1000);
        for (int i = 0; i < kEvents; ++i)
            errors_us.push_back(static_cast<double>(stamps[i] - began -
                                                    static_cast<long long>(i) * kSpacingMs * 1000));
    }
    platform::UnloadMidiDrivers();
    if (errors_us.empty())
        return;
    std::sort(errors_us.begin(), errors_us.end());
    auto at = [&](double fraction) {
        return errors_us[static_cast<std::size_t>(fraction *
                                                  static_cast<double>(errors_us.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = errors_us.back();
    state.counters["real_time"] = granted ? 1 : 0;
}
BENCHMARK(BM_SequencerTiming)
    ->ArgNames({"rt", "busy"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
