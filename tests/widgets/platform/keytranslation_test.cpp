#include "platform/qt/keytranslation.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using platform::WM_KEYDOWN;
using platform::WM_KEYUP;
using platform::WM_SYSKEYDOWN;

TEST(TranslateKeyEvent, PhysicalKeyGivesTheUsLayoutCode) {
    // The X key code 24 is the key right of Tab: "Q" on a US board, "A" on a French one.
    QKeyEvent french_a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 24, 0, 0, QStringLiteral("a"));
    auto msg = platform::TranslateKeyEvent(french_a, true);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.key_code, 'Q');
    EXPECT_EQ(msg.key_data & platform::kKeyDataPreviousDown, 0u);
    // Without key codes (tests, other platforms) the Qt key stands for the key.
    EXPECT_EQ(platform::TranslateKeyEvent(french_a, false).key_code, 'A');

    QKeyEvent comma(QEvent::KeyRelease, Qt::Key_Comma, Qt::NoModifier, 59, 0, 0,
                    QStringLiteral(","));
    msg = platform::TranslateKeyEvent(comma, true);
    EXPECT_EQ(msg.message, WM_KEYUP);
    EXPECT_EQ(msg.key_code, platform::VK_OEM_COMMA);
    EXPECT_NE(msg.key_data & platform::kKeyDataTransitionUp, 0u);
}

TEST(TranslateKeyEvent, RepeatAndAltSetTheirKeyDataBits) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), true);
    EXPECT_NE(platform::TranslateKeyEvent(repeat, false).key_data & platform::kKeyDataPreviousDown,
              0u);
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_K, Qt::AltModifier, QStringLiteral("k"));
    const auto msg = platform::TranslateKeyEvent(alt, false);
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
    EXPECT_NE(msg.key_data & platform::kKeyDataAlt, 0u);
    // Shift+1 is the "1" key.
    QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
    EXPECT_EQ(platform::TranslateKeyEvent(exclam, false).key_code, '1');
}

} // namespace
