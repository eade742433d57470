/*
 * Times the card manager's instrument-name lookup, a whole bank load and the header reader alone.
 * The benchmarks share one Machine, built at its first use, which opens the manager in a temporary
 * Windows directory with message boxes silenced. The two that need a bank file write it into that
 * directory before their timed loop, so creating the file is not measured.
 */
#include "access/awemanager.h"
#include "card/managerstate.h"
#include "card/soundfont.h"
#include "platform/windows/userservices.h"
#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Boxes cost nothing here: a refused bank would show its box on a terminal.
class QuietUserServices : public platform::UserServices {
public:
    platform::MsgResult MessageBox(const platform::MessageBoxRequest&) override {
        return platform::MsgResult::OK;
    }
    void MessageBeep() override {}
    platform::Cursor GetCursor() override { return platform::Cursor::Arrow; }
    void SetCursor(platform::Cursor) override {}
    std::optional<std::string> OpenFileDialog(const platform::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest&) override {
        return std::nullopt;
    }
};

// One Windows directory and one open manager for the whole run.
struct Machine {
    Machine() {
        // Set before the manager opens, so that a box shown by a failing open already gets the
        // quiet answer.
        platform::SetUserServices(&quiet);
        if (!manager.AweOpen()) {
            std::fprintf(stderr, "bench_aweman: AWEMAN.DLL does not open\n");
            std::exit(1);
        }
    }
    ~Machine() {
        // Closed while the quiet services are still in place; the pointer is then withdrawn
        // because the object it names dies with this Machine.
        manager.AweClose();
        platform::SetUserServices(nullptr);
    }
    QuietUserServices quiet;
    testsupport::TempWindowsDirectory windir;
    awe::MessageBoxReporter reporter;
    // Declared last, so it is built after the directory and the reporter and destroyed before
    // them.
    awe::AweManager manager{reporter};
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

std::string WriteBank(const char* file, std::uint64_t sample_bytes) {
    testsupport::TestSoundFont font;
    font.name = "Benchmark Bank";
    font.sample_bytes = sample_bytes;
    font.presets.clear();
    for (std::uint16_t p = 0; p < 128; ++p)
        font.presets.push_back({"Preset " + std::to_string(p), p, 0});
    const auto path = TheMachine().windir.file(file);
    testsupport::WriteSoundFontWithSamples(path, font);
    return path.string();
}

void BM_InstrumentNames128(benchmark::State& state) {
    // Builds the shared Machine before the timed loop; otherwise the first iteration would pay for
    // opening the manager.
    TheMachine();
    for (auto _ : state)
        for (std::uint16_t p = 0; p < 128; ++p)
            benchmark::DoNotOptimize(TheMachine().manager.AweGetInstrumentName(0, p));
}
BENCHMARK(BM_InstrumentNames128)->Unit(benchmark::kMicrosecond);

// A whole AweLoadBank of a bank that fits (the card takes 28 MB at most), its sample data
// written in full: headers read, memory taken, the bank record written.
void BM_LoadBank(benchmark::State& state) {
    // The argument is in kilobytes: 27 * 1024 gives 28,311,552 bytes, which is 27 MB.
    const std::uint64_t sample_bytes = static_cast<std::uint64_t>(state.range(0)) * 1024;
    const std::string path = WriteBank("BENCH.SF2", sample_bytes);
    awe::AweManager& manager = TheMachine().manager;
    for (auto _ : state) {
        manager.AweLoadBank(1, path);
        if (manager.AweLastResult() != 0) {
            state.SkipWithError("the bank was refused");
            break;
        }
    }
    // Leaves the shared manager without this bank for whatever benchmark runs next.
    manager.AweClearUserBank(1);
}
BENCHMARK(BM_LoadBank)->Arg(100)->Arg(8 * 1024)->Arg(27 * 1024)->Unit(benchmark::kMicrosecond);

// The header reader alone on the same files.
void BM_ReadHeaders(benchmark::State& state) {
    const std::uint64_t sample_bytes = static_cast<std::uint64_t>(state.range(0)) * 1024;
    const std::string path = WriteBank("READ.SF2", sample_bytes);
    for (auto _ : state) {
        auto result = card::ReadSoundFontHeaders(std::filesystem::path(path));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReadHeaders)->Arg(100)->Arg(27 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
