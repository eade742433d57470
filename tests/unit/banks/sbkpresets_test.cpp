/*
 * Feeds SoundFont bytes to ReadSbkPresets through a string stream and checks the presets, their
 * printed lines and the file size. Unlike a strict reader, it returns a list for cut or
 * inconsistent files, holding whatever presets could be read, and returns nothing only when the
 * file is too short to reach its first list size. Read and Lines carry the bytes in and the
 * formatted presets out.
 */
#include "banks/sbkpresets.h"

#include "tests/support/soundfontwriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testsupport::TestPreset;
using testsupport::TestSoundFont;

std::optional<banks::SbkPresetList> Read(const std::string& bytes) {
    std::istringstream in(bytes);
    return banks::ReadSbkPresets(in);
}

std::vector<std::string> Lines(const banks::SbkPresetList& list) {
    std::vector<std::string> lines;
    for (const auto& p : list.presets)
        lines.push_back(banks::PresetLine(p));
    return lines;
}

TEST(SbkPresets, PresetsAreReadInFileOrderWithoutTheTerminalRecord) {
    TestSoundFont font;
    font.presets = {{"Piano", 5, 0}, {"Drums", 0, 128}, {"Strings", 48, 1}};
    const auto list = Read(testsupport::SoundFontBytes(font));
    ASSERT_TRUE(list);
    EXPECT_EQ(Lines(*list), (std::vector<std::string>{"000  005: Piano", "128  000: Drums",
                                                      "001  048: Strings"}));
}

TEST(SbkPresets, AHeaderChunkOf129RecordsLists128Presets) {
    TestSoundFont font;
    font.presets.clear();
    for (int i = 0; i < 128; ++i)
        font.presets.push_back({"P" + std::to_string(i), static_cast<std::uint16_t>(i), 0});
    const auto layout = testsupport::LayOutSoundFont(font);
    const auto [begin, end] = layout.chunks.at("phdr");
    // The 8 bytes taken off are the chunk's id and size: 129 * 38 = 4902. The last record is the
    // terminal one, which leaves 128 presets.
    ASSERT_EQ(end - begin - 8, 4902u); // 129 records of 38 bytes
    const auto list = Read(layout.Bytes());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->presets.size(), 128u);
}

// The bank comes first, then the program, each padded to at least three digits. Larger values are
// printed whole, and an empty name leaves the blank after the colon.
TEST(SbkPresets, LineFormat) {
    struct Case {
        banks::SbkPreset preset;
        std::string line;
    };
    const Case cases[] = {
        {{"Piano", 5, 0}, "000  005: Piano"},
        {{"", 0, 0}, "000  000: "},
        {{"Big", 1000, 65535}, "65535  1000: Big"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(banks::PresetLine(c.preset), c.line);
}

TEST(SbkPresets, NameEndsAtTheFirstZeroByteOrAfterTwentyBytes) {
    TestSoundFont font;
    // The full 20-byte name has no zero to end it; the short one after it shows that the next
    // record is still read from its right place.
    font.presets = {{"ABCDEFGHIJKLMNOPQRST", 1, 2}, {"Piano", 0, 0}};
    const auto list = Read(testsupport::SoundFontBytes(font));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->presets.size(), 2u);
    EXPECT_EQ(list->presets[0].name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(list->presets[1].name, "Piano");
}

TEST(SbkPresets, FileSizeIsTheWholeFile) {
    for (std::uint64_t sample_bytes : {std::uint64_t{1536000}, std::uint64_t{100}}) {
        TestSoundFont font;
        font.sample_bytes = sample_bytes;
        const std::string bytes = testsupport::SoundFontBytes(font);
        const auto list = Read(bytes);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->file_bytes, bytes.size());
    }
}

TEST(SbkPresets, AFileThatEndsBeforeTheFirstSizeCannotBeRead) {
    EXPECT_FALSE(Read(""));
    // Offset 16 is where the first list's size begins, so 15 bytes stop just short of it.
    EXPECT_FALSE(Read(std::string(15, 'x')));
}

TEST(SbkPresets, ACutFileListsTheWholeRecordsBeforeItsEnd) {
    TestSoundFont font;
    font.presets = {{"One", 1, 0}, {"Two", 2, 0}, {"Three", 3, 0}};
    const auto layout = testsupport::LayOutSoundFont(font);
    const std::string bytes = layout.Bytes();
    // Skips the chunk's id and size. The cut below keeps 72 bytes from here: the second record
    // covers 38 to 75 and lacks its last 4 bytes, but its name, program and bank are all within
    // its first 24.
    const std::uint64_t first = layout.chunks.at("phdr").first + 8;
    // The second record's first 24 bytes are there; the third's are not.
    const auto list = Read(bytes.substr(0, first + 38 + 24 + 10));
    ASSERT_TRUE(list);
    EXPECT_EQ(Lines(*list), (std::vector<std::string>{"000  001: One", "000  002: Two"}));
}

// An impossible size gives an empty list, not a failure, and the file size is still the true one.
TEST(SbkPresets, SizesPointingPastTheEndListNothing) {
    std::string bytes = testsupport::SoundFontBytes(TestSoundFont{});
    // The information list claims almost 4 GB.
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<char>(0xFF);
    const auto list = Read(bytes);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->presets.empty());
    EXPECT_EQ(list->file_bytes, bytes.size());
}

TEST(SbkPresets, AHeaderChunkSmallerThanOneRecordListsNothing) {
    TestSoundFont font;
    const auto layout = testsupport::LayOutSoundFont(font);
    std::string bytes = layout.Bytes();
    const std::uint64_t size_at = layout.chunks.at("phdr").first + 4;
    // Sizes 0 and 37 hold no whole record, and 38 holds one, which counts as the terminal record.
    // Taking that one off a count of 0 must not wrap round.
    for (std::uint32_t size : {0u, 37u, 38u}) {
        for (int i = 0; i < 4; ++i)
            bytes[size_at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        const auto list = Read(bytes);
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->presets.empty()) << size;
    }
}

} // namespace
