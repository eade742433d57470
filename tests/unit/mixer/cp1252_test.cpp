/*
 * Converts text between Windows code page 1252 and QString in both directions.
 */
#include "mixer/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsText, EveryByteComesBackAsItWent) {
    // Includes the zero byte and the values that the code page leaves undefined, which must
    // survive the round trip too.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(mixer::ToCp1252(mixer::FromCp1252(all)), all);
}

TEST(WindowsText, MarksAndSignsOfTheCodePage) {
    EXPECT_EQ(mixer::FromCp1252("Hall\xAE"), QString::fromUtf8("Hall\u00AE"));
    EXPECT_EQ(mixer::FromCp1252("\x80\x99"), QString::fromUtf8("\u20AC\u2122"));
    EXPECT_EQ(mixer::ToCp1252(QString::fromUtf8("\u20AC\u00E9")), "\x80\xE9");
    // A character the code page lacks.
    EXPECT_EQ(mixer::ToCp1252(QString::fromUtf8("a\u03A9b")), "a?b");
}

} // namespace
