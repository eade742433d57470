// The virtual card's speed against the hardware it stands in for: an ISA I/O cycle takes about
// 1 us, and an effects-engine reset cannot be shorter than its wait of 1024 samples at 44.1 kHz.
#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "platform/windows/ports.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kResetMinimumMs = 1024.0 * 1000.0 / 44100.0; // 23.22 ms

// Each benchmark runs on a card of its own, in a fresh Windows directory.
struct OnTheCard {
    testsupport::TempWindowsDirectory windir;
    platform::PortBus& bus = card::Open();
    awe::CardPorts ports{bus};
    awe::EffectsEngine effects{ports};
};

void BM_ResetEffectsEngine(benchmark::State& state) {
    OnTheCard card;
    for (auto _ : state)
        card.effects.ResetEffectsEngine();
    state.counters["minimum_ms"] = kResetMinimumMs;
}
BENCHMARK(BM_ResetEffectsEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The reset's 512 word and 24 double-word writes without its wait, in the reset's order.
void BM_ResetWritesOnly(benchmark::State& state) {
    OnTheCard card;
    for (auto _ : state) {
        awe::EmuSendInitArray(card.ports, awe::BaseInitArray, false);
        awe::EmuSendInitArray(card.ports, awe::BaseInitArray, true);
        for (std::uint16_t c = 0; c < 20; ++c)
            awe::EmuWriteDword(card.ports, static_cast<std::uint16_t>(0x20 + c), awe::kDataPort1,
                               0);
        awe::EmuSendInitArray(card.ports, card.effects.EqInitArray(), true);
        for (std::uint16_t pointer : {0x29, 0x2A, 0x2D, 0x2E})
            awe::EmuWriteDword(card.ports, pointer, awe::kDataPort1, 0);
        awe::EmuSendInitArray(card.ports, card.effects.EqInitArray(), false);
    }
}
BENCHMARK(BM_ResetWritesOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One port access, as every caller makes it: through the card's port bus.
void BM_PortIn8Mixer(benchmark::State& state) {
    OnTheCard card;
    card.bus.Out8(0x224, 0x30);
    for (auto _ : state)
        benchmark::DoNotOptimize(card.bus.In8(0x225));
}
BENCHMARK(BM_PortIn8Mixer)->Unit(benchmark::kNanosecond);

void BM_PortOut16EmuData(benchmark::State& state) {
    OnTheCard card;
    card.bus.Out16(0xE22, 0x43);
    std::uint16_t value = 0;
    for (auto _ : state)
        card.bus.Out16(0xA20, value++);
}
BENCHMARK(BM_PortOut16EmuData)->Unit(benchmark::kNanosecond);

void BM_PortIn16SampleCounter(benchmark::State& state) {
    OnTheCard card;
    card.bus.Out16(0xE22, 0x3B);
    for (auto _ : state)
        benchmark::DoNotOptimize(card.bus.In16(0xA22));
}
BENCHMARK(BM_PortIn16SampleCounter)->Unit(benchmark::kNanosecond);

void BM_PortInUndecoded(benchmark::State& state) {
    OnTheCard card;
    for (auto _ : state)
        benchmark::DoNotOptimize(card.bus.In8(0x388));
}
BENCHMARK(BM_PortInUndecoded)->Unit(benchmark::kNanosecond);

// A whole register write: interrupts off (the shared lock), pointer, data, interrupts on.
void BM_EmuWriteWord(benchmark::State& state) {
    OnTheCard card;
    std::uint16_t value = 0;
    for (auto _ : state)
        awe::EmuWriteWord(card.ports, 0x43, awe::kDataPort1, value++);
}
BENCHMARK(BM_EmuWriteWord)->Unit(benchmark::kNanosecond);

void BM_MixerSetMaster(benchmark::State& state) {
    OnTheCard card;
    for (auto _ : state)
        awe::MixerSetMaster(card.ports, 17);
}
BENCHMARK(BM_MixerSetMaster)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
