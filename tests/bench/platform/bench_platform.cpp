// What the profile service costs: the settings are read one value at a time with nothing
// cached, and every write is a locked, flushed replacement of the whole file.
#include "platform/windows/dynlib.h"
#include "platform/windows/profile.h"
#include "platform/windows/windir.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

namespace {

// A settings file of the size SBWIN.INI reaches: three sections, a few dozen keys.
std::string SettingsFile() {
    std::string text = "[AWE32]\nType Variations=4 2\nTreble=6\nBass=6\nSynthesizer=0\n\n";
    text += "[UserBank]\n";
    for (int i = 1; i < 40; ++i)
        text += "User" + std::to_string(100 + i).substr(1) + "=/home/user/banks/bank" +
                std::to_string(i) + ".sbk\n";
    text += "\n[General]\nSBKEdit=\n";
    return text;
}

void BM_WindowsDirectory(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::WindowsDirectory());
}
BENCHMARK(BM_WindowsDirectory);

void BM_ReadOneValue(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::WriteFile(windir.file("SBWIN.INI"), SettingsFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            platform::GetPrivateProfileString("general", "SBKEdit", "", "SBWIN.INI"));
}
BENCHMARK(BM_ReadOneValue);

void BM_WriteOneValue(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::WriteFile(windir.file("SBWIN.INI"), SettingsFile());
    int value = 0;
    for (auto _ : state)
        platform::WritePrivateProfileString("AWE32", "Treble", std::to_string(value++ % 12),
                                            "SBWIN.INI");
}
BENCHMARK(BM_WriteOneValue)->Unit(benchmark::kMicrosecond);

void BM_ParseProfileInteger(benchmark::State& state) {
    const char* texts[] = {"0x220", "$FF", "12", "12a"};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ParseProfileInteger(texts[i++ % 4], 0));
}
BENCHMARK(BM_ParseProfileInteger);

void BM_LoadLibraryMissing(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadLibrary("ABSENT.DLL"));
}
BENCHMARK(BM_LoadLibraryMissing);

} // namespace

BENCHMARK_MAIN();
