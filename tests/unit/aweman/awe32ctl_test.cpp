// What `awe32ctl` shows of the manager's card, and its sound memory setting.
#include <gtest/gtest.h>

#include "access/awemanager.h"
#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

namespace {

const std::filesystem::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";

std::string Status() {
    std::string out;
    std::string err;
    // An EXPECT, because ASSERT can only be used in functions that return void. After a failure
    // the caller still gets whatever was printed.
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
    return out;
}

bool Has(const std::string& text, const std::string& part) {
    // Plain substring search: expected parts with line breaks also fix the indentation and the
    // order of the fields.
    return text.find(part) != std::string::npos;
}

TEST(Awe32ctlManager, StatusShowsMemoryEmulationBanksAndMidi) {
    // Has to come before the manager and the first program run: both find the card's state through
    // $WINDIR, which child processes inherit.
    testsupport::TempWindowsDirectory windir;
    testsupport::TestSoundFont font;
    font.name = "Caf\xE9 Bank"; // a Windows text byte
    // Two presets lie in bank 0 and one in bank 1; the status is expected to count 2.
    font.presets = {{"One", 0, 0}, {"Two", 1, 0}, {"Elsewhere", 0, 1}};
    // 300 K of samples leave 28672 - 300 = 28372 K free.
    font.sample_bytes = 300 * 1024;
    const auto path = windir.file("CAFE.SF2");
    testsupport::WriteSoundFont(path, font);

    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    ASSERT_TRUE(manager.AweOpen());
    manager.AweLoadBank(3, path.string());
    ASSERT_EQ(manager.AweLastResult(), 0u);
    manager.AweSetEmulation(2);
    // The message is packed with its first byte lowest, so 0x643C90 is shown as 90 3C 64.
    manager.AweSendMidi(0x643C90);
    manager.AweSendMidi(0x00C1);
    manager.AweClose();

    const std::string status = Status();
    EXPECT_TRUE(Has(status, "\"memory\": {\n    \"total_k\": 28672,\n    \"free_k\": 28372\n  }"))
        << status;
    EXPECT_TRUE(Has(status, "\"emulation\": 2")) << status;
    EXPECT_TRUE(Has(status, "\"bank\": 3")) << status;
    EXPECT_TRUE(Has(status, "\"file\": \"" + path.string() + "\"")) << status;
    // The Windows byte E9 has to arrive as the two UTF-8 bytes C3 A9.
    EXPECT_TRUE(Has(status, "\"description\": \"Caf\xC3\xA9 Bank\"")) << status;
    EXPECT_TRUE(Has(status, "\"presets\": 2")) << status;
    EXPECT_TRUE(Has(status, "\"received\": 2")) << status;
    EXPECT_TRUE(Has(status, "\"last\": [\"90 3C 64\", \"C1 00\"]")) << status;

    // A power cycle empties DRAM and the synthesizer, and keeps the installed memory.
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"reset"}), 0);
    const std::string after = Status();
    EXPECT_TRUE(Has(after, "\"banks\": []")) << after;
    EXPECT_TRUE(Has(after, "\"emulation\": 0")) << after;
    EXPECT_TRUE(Has(after, "\"received\": 0")) << after;
    EXPECT_TRUE(Has(after, "\"free_k\": 28672")) << after;
}

TEST(Awe32ctlManager, MemoryTotalCanBeSetWithinTheCardsLimits) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"memory", "--total-k", "4096"}), 0);
    EXPECT_TRUE(Has(Status(), "\"total_k\": 4096,\n    \"free_k\": 4096"));

    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    ASSERT_TRUE(manager.AweOpen());
    std::int32_t total = 0;
    std::int32_t free = 0;
    manager.AweGetDramInfo(total, free);
    // The manager in this process sees the size that the separate program has stored.
    EXPECT_EQ(total, 4096);

    testsupport::TestSoundFont font;
    font.sample_bytes = 1000 * 1024;
    testsupport::WriteSoundFont(windir.file("A.SBK"), font);
    manager.AweLoadBank(1, windir.file("A.SBK").string());
    manager.AweClose();

    // One above the largest size, one too small, a negative one, a number with a letter behind it
    // and an empty text.
    for (const char* bad : {"28673", "512", "-1", "12k", ""}) {
        std::string err;
        EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"memory", "--total-k", bad}, nullptr, &err),
                  2)
            << bad;
        EXPECT_EQ(err.rfind("awe32ctl: ", 0), 0u) << err;
        // The first line break has to be the last character, so the message is exactly one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    // The refused settings changed nothing: 4096 K are still installed, and the loaded bank takes
    // 1000 of them.
    EXPECT_TRUE(Has(Status(), "\"total_k\": 4096,\n    \"free_k\": 3096"));
}

TEST(Awe32ctlManager, InstalledMemoryOutlastsTheCardsState) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"memory", "--total-k", "8192"}), 0);
    // A new boot: the state is made anew, the DRAM is empty, the SIMMs are still there.
    std::filesystem::remove(windir.file("awe32-manager.state"));
    // The size survives the loss of the state file, so it must be kept apart from it.
    EXPECT_TRUE(Has(Status(), "\"total_k\": 8192,\n    \"free_k\": 8192"));

    // A setting the card cannot take gives the default.
    testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Sound memory]\nInstalledK=99999\n");
    // Without the state file the next run has to take the size from the INI file again.
    std::filesystem::remove(windir.file("awe32-manager.state"));
    EXPECT_TRUE(Has(Status(), "\"total_k\": 28672,"));
}

} // namespace
