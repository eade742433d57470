/*
 * Checks the text that explains a failed bank load, and the digit grouping for sizes. The reason
 * is worked out from the file itself and the free memory in K, without a manager or card, so the
 * cases only need files in a temporary folder.
 */
#include "banks/bankloadreason.h"

#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(BankLoadReason, DigitsInGroupsOfThree) {
    // The values lie on both sides of the first comma, and the last one needs two.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {28672, "28,672"}, {145000, "145,000"}, {1234567, "1,234,567"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(banks::GroupedDigits(value), text) << value;
}

TEST(BankLoadReason, NamesWhatTheFileShows) {
    const fs::path dir = testsupport::MakeTempFolder("meridola-reason");
    testsupport::TestSoundFont font;
    font.sample_bytes = 3000; // with its headers a little over 3 K: needs 4 K
    testsupport::WriteSoundFont(dir / "small.sbk", font);
    testsupport::WriteFile(dir / "text.sbk", "just some text, no RIFF at all");
    // The length is given because the literal contains zero bytes, which would otherwise end the
    // string after the fifth character.
    testsupport::WriteFile(dir / "wave.sbk", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    testsupport::WriteFile(dir / "short.sbk", "RIFF");
    fs::create_directory(dir / "folder.sbk");

    // A free_k of 0 means full memory and gives a reason; only a negative value means unknown.
    const struct Case {
        const char* file;
        std::int64_t free_k;
        std::string reason;
    } cases[] = {
        {"gone.sbk", 28672, "The file cannot be read: No such file or directory."},
        {"folder.sbk", 28672, "The file cannot be read: Is a directory."},
        {"text.sbk", 28672, "The file is not a SoundFont."},
        {"wave.sbk", 28672, "The file is not a SoundFont."},
        {"short.sbk", 28672, "The file is not a SoundFont."},
        {"small.sbk", 3, "The file needs 4 K of sound memory; 3 K are free."},
        {"small.sbk", 0, "The file needs 4 K of sound memory; 0 K are free."},
        {"small.sbk", 4, ""},  // it fits: the file shows no reason
        {"small.sbk", -1, ""}, // free memory unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(banks::BankLoadReason((dir / c.file).string(), c.free_k), c.reason)
            << c.file << " " << c.free_k;
    fs::remove_all(dir);
}

} // namespace
