/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions: known
 * characters, the whole byte range, and a character the code page lacks.
 */
#include "platform/qt/windowstext.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsText, MarkOfTheBuiltInTypesIsTheRegisteredSign) {
    EXPECT_EQ(platform::FromWindowsText("Room 1\xAE"), QString::fromUtf8("Room 1\u00AE"));
    EXPECT_EQ(platform::ToWindowsText(QString::fromUtf8("Plate\u00AE")), "Plate\xAE");
}

TEST(WindowsText, HighControlRangeHasTheCodePagesCharacters) {
    EXPECT_EQ(platform::FromWindowsText("\x80\x99\x9F"), QString::fromUtf8("\u20AC\u2122\u0178"));
    EXPECT_EQ(platform::ToWindowsText(QString::fromUtf8("\u20AC\u2122\u0178")), "\x80\x99\x9F");
}

TEST(WindowsText, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Passes only if no two bytes decode to the same character, which includes the zero byte and
    // the positions Windows-1252 leaves unassigned.
    EXPECT_EQ(platform::ToWindowsText(platform::FromWindowsText(all)), all);
}

TEST(WindowsText, CharacterOutsideTheCodePageBecomesAQuestionMark) {
    EXPECT_EQ(platform::ToWindowsText(QString::fromUtf8("a\u0416b")), "a?b");
}

} // namespace
