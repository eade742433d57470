// Configuration messages applied through quintaro.drv's MODMESSAGE, against the time the same
// message takes on a MIDI cable at 3,125 bytes a second (10 bits a byte at 31,250 baud): a
// 16-byte mixer message 5.12 ms, a 73-byte reverb message 23.36 ms. The driver is loaded as the
// multimedia system loads it; the card is the virtual one, in a fresh Windows directory, so a
// mixer message includes its SBWIN.INI reads and, when the equalizer changes, its two writes.
// The "DriverOnly" runs give the interpreter a bus that goes nowhere: the driver's own cost.
#include "drivers/quintaro/interpreter.h"
#include "platform/windows/mmsystem.h"
#include "sysex/configmessage.h"
#include "tests/support/nullportbus.h"
#include "tests/support/testwindir.h"
#include "tests/unit/driver/loadeddriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr double kCableBytesPerSecond = 3125.0;

sysex::Bytes MixerMessage(std::uint8_t eq_treble = 11) {
    return *sysex::BuildConfigMessage(sysex::kKindMixer,
                                      sysex::Bytes{20, 8, 8, 26, 26, eq_treble, 5, 4});
}

sysex::Bytes ReverbMessage() {
    sysex::Bytes record(sysex::kReverbRecordBytes);
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return *sysex::BuildConfigMessage(sysex::kKindReverb, sysex::PackSevenBit(record));
}

// Messages sent in turn, round and round: through MODMESSAGE to the card, or straight into the
// interpreter on a bus that goes nowhere.
void ApplyMessages(benchmark::State& state, const std::vector<sysex::Bytes>& messages,
                   bool null_bus) {
    testsupport::TempWindowsDirectory windir;
    testsupport::NullPortBus bus;
    quintaro::DriverState alone(bus);
    drivertest::LoadedDriver driver;
    platform::MIDIHDR header{};
    std::size_t next = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const sysex::Bytes& message = messages[next];
        next = (next + 1) % messages.size();
        if (null_bus) {
            quintaro::ApplyConfigBuffer(alone, message.data(),
                                        static_cast<std::uint32_t>(message.size()));
            continue;
        }
        header.dwFlags = platform::MHDR_PREPARED;
        benchmark::DoNotOptimize(driver.Long(message, header));
        if (header.dwFlags != (platform::MHDR_PREPARED | platform::MHDR_DONE)) {
            state.SkipWithError("buffer not handed back done");
            break;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    const double cable_s = static_cast<double>(messages[0].size()) / kCableBytesPerSecond;
    state.counters["messages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // How many times faster than the cable: the cable's time over the time per message, a plain
    // factor (a rate counter would print it per second).
    if (state.iterations() > 0 && took.count() > 0)
        state.counters["x_cable"] =
            cable_s / (took.count() / static_cast<double>(state.iterations()));
    state.counters["cable_ms"] = cable_s * 1000.0;
}

// The same mixer message again and again: SBWIN.INI already holds its equalizer.
void BM_MixerMessage(benchmark::State& state) {
    ApplyMessages(state, {MixerMessage()}, false);
}
// Two mixer messages in turn: each one rewrites SBWIN.INI's two equalizer values.
void BM_MixerMessageChangingEqualizer(benchmark::State& state) {
    ApplyMessages(state, {MixerMessage(11), MixerMessage(3)}, false);
}
void BM_ReverbMessage(benchmark::State& state) {
    ApplyMessages(state, {ReverbMessage()}, false);
}
void BM_MixerMessageDriverOnly(benchmark::State& state) {
    ApplyMessages(state, {MixerMessage()}, true);
}
void BM_ReverbMessageDriverOnly(benchmark::State& state) {
    ApplyMessages(state, {ReverbMessage()}, true);
}

BENCHMARK(BM_MixerMessage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MixerMessageChangingEqualizer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReverbMessage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MixerMessageDriverOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReverbMessageDriverOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
