/*
 * Checks the file name and path helpers, then the MIDI System Exclusive message that carries a
 * bank number and a file path between 0xF0 and 0xF7.
 */
#include "banks/userbanks.h"

#include <gtest/gtest.h>

namespace {

TEST(UserBankNames, FileNamePartInCapitalsOnlyAToZ) {
    EXPECT_EQ(banks::UpperFileName("/home/u/sbk/piano.sbk"), "PIANO.SBK");
    EXPECT_EQ(banks::UpperFileName("gm_2.sbk"), "GM_2.SBK");
    // Bytes outside a to z, here 0xE9, stay unchanged.
    EXPECT_EQ(banks::UpperFileName("/x/\xe9t\xe9.sbk"), "\xe9T\xe9.SBK");
    EXPECT_EQ(banks::JoinPath("/sbk", "a.sbk"), "/sbk/a.sbk");
    EXPECT_EQ(banks::JoinPath("/", "a.sbk"), "/a.sbk");
}

TEST(UserBankSysEx, BankByteThenThePathFramed) {
    const std::string path = "C:\\SBK\\piano.sbk";
    const auto message = banks::UserBankSysEx(3, path);
    ASSERT_TRUE(message);
    std::vector<std::uint8_t> expected{0xF0, 0x41, 0x57, 0x45, 0x33, 0x32, 0x55, 0x03};
    expected.insert(expected.end(), path.begin(), path.end());
    expected.push_back(0xF7);
    EXPECT_EQ(*message, expected);
    // 8 bytes before the path, 16 of path and the end byte.
    EXPECT_EQ(message->size(), 25u);
}

TEST(UserBankSysEx, ALongPathIsCutTo255BytesInAll) {
    const std::string path = "/" + std::string(400, 'a');
    const auto message = banks::UserBankSysEx(127, path);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->size(), 255u);
    EXPECT_EQ((*message)[7], 127);
    // 255 less the 9 framing bytes leaves 246 for the path.
    EXPECT_EQ(std::string(message->begin() + 8, message->end() - 1), path.substr(0, 246));
    EXPECT_EQ(message->back(), 0xF7);
}

// MIDI data bytes have seven bits, so such a path gives no message.
TEST(UserBankSysEx, APathWithBytesAbove127IsRefused) {
    EXPECT_FALSE(banks::UserBankSysEx(1, "/sbk/\xc3\xa9t\xc3\xa9.sbk"));
}

} // namespace
