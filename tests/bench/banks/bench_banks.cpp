/*
 * Times how long it takes to get the preset list out of a bank with 100 KB and with 27 MB of
 * sample data, and how long one preset takes to become a line of text. Each bank is written to a
 * temporary folder before the timed loop starts, so the loop pays for opening and reading it but
 * not for making it.
 */
#include "banks/sbkpresets.h"
#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A bank of `sample_bytes` sample data, written in full, and 128 presets.
fs::path Bank(const fs::path& folder, std::uint64_t sample_bytes) {
    testsupport::TestSoundFont font;
    font.sample_bytes = sample_bytes;
    font.presets.clear();
    for (int i = 0; i < 128; ++i)
        font.presets.push_back({"Preset " + std::to_string(i), static_cast<std::uint16_t>(i), 0});
    const fs::path path = folder / ("bank" + std::to_string(sample_bytes) + ".sbk");
    testsupport::WriteSoundFontWithSamples(path, font);
    return path;
}

void BM_ReadPresetList(benchmark::State& state) {
    const fs::path folder = testsupport::MakeTempFolder("bench-banks");
    const fs::path path = Bank(folder, static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state) {
        // Opened anew each round, so the reader starts at the beginning of the file and the open
        // counts in the time.
        std::ifstream file(path, std::ios::binary);
        auto list = banks::ReadSbkPresets(file);
        benchmark::DoNotOptimize(list);
        if (!list || list->presets.size() != 128)
            state.SkipWithError("the bank does not read");
    }
    // The library may call this function several times while it settles the iteration count; each
    // call makes its own folder and removes it here.
    fs::remove_all(folder);
}
BENCHMARK(BM_ReadPresetList)
    ->Arg(100 * 1024)
    ->Arg(27 * 1024 * 1024) // the largest bank the card takes
    ->Unit(benchmark::kMicrosecond);

void BM_PresetLines(benchmark::State& state) {
    const banks::SbkPreset preset{"Grand Piano", 5, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(banks::PresetLine(preset));
}
BENCHMARK(BM_PresetLines);

} // namespace

BENCHMARK_MAIN();
