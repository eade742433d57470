// What one MidiSend costs on each route, on a freshly provisioned Windows directory.
#include "access/awemanager.h"
#include "platform/windows/midiout.h"
#include "station/midiout.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times single note-on calls over two routes: a device picked from the driver list and opened, and
// a manager that is opened first and then handed to the MIDI output. Opening and closing stay
// outside the timed loops, so the figures cover sending alone. main creates the temporary Windows
// directory before the benchmarks run, and it lives until the drivers have been unloaded.
void BM_MidiSendToTheSynthDriver(benchmark::State& state) {
    station::MidiOutput midi{[](std::uint32_t) {}};
    midi.FillMidiDeviceList();
    if (midi.DefaultMidiDevice < 0 ||
        !midi.MidiDeviceOpen(static_cast<std::uint16_t>(midi.DefaultMidiDevice))) {
        state.SkipWithError("the card's MIDI synth device cannot be opened");
        return;
    }
    std::uint16_t note = 0;
    for (auto _ : state) {
        midi.MidiSend(station::kMidiNoteOn, 0, note, 100);
        // The mask keeps notes within MIDI's 0 to 127: after 127, 128 & 0x7F gives 0.
        note = (note + 1) & 0x7F;
    }
    midi.MidiDeviceClose();
}
BENCHMARK(BM_MidiSendToTheSynthDriver);

void BM_MidiSendThroughTheManager(benchmark::State& state) {
    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    if (!manager.AweOpen()) {
        state.SkipWithError("AWEMAN.DLL cannot be opened");
        return;
    }
    station::MidiOutput midi(manager);
    midi.UseManager = true;
    std::uint16_t note = 0;
    for (auto _ : state) {
        midi.MidiSend(station::kMidiNoteOn, 0, note, 100);
        note = (note + 1) & 0x7F;
    }
    manager.AweClose();
}
BENCHMARK(BM_MidiSendThroughTheManager);

} // namespace

int main(int argc, char** argv) {
    testsupport::TempWindowsDirectory windir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::UnloadMidiDrivers();
    return 0;
}
