/*
 * Tests the spin field from its pure rules up to real focus, keys and timers, then the button on
 * its own and inside a field. Text is parsed when focus leaves and the result is clamped; a
 * changed value is reported and the text rewritten. Hexadecimal fields keep unsigned numbers in
 * signed 32-bit storage, which is why -1 appears as an upper limit. Timed tests poll the event
 * loop for a result and do not count on an exact moment.
 */
#include "controls/newspin.h"
#include "controlstest.h"

#include <QClipboard>
#include <QScreen>
#include <QTimer>

using controls::TSpinBtn;
using controls::TSpinEd;
using controlstest::ControlsTest;
using controlstest::Counter;

namespace {

// The chorus fields of the effects page: four hexadecimal digits, 0 to FFFF.
TSpinEd* MakeChParm1(QWidget* parent) {
    auto* e = new TSpinEd(parent);
    e->SetHexNumber(true);
    e->SetMaxLength(4);
    e->SetMinValue(0);
    // 65535 is FFFF, the largest number that four digits can hold.
    e->SetMaxValue(65535);
    return e;
}

// The 32-bit chorus fields: eight digits over the whole unsigned range.
TSpinEd* MakeChParm4(QWidget* parent) {
    auto* e = new TSpinEd(parent);
    e->SetHexNumber(true);
    e->SetMaxLength(8);
    e->SetMinValue(0);
    // Stored signed, -1 has the bits FFFFFFFF and is the highest limit when compared unsigned.
    e->SetMaxValue(-1);
    return e;
}

// Limits before value, since the value is clamped on the way in. No handler is attached yet, so
// this first value is not counted by the tests.
TSpinEd* MakeDecimal(QWidget* parent, int min, int max, int value) {
    auto* e = new TSpinEd(parent);
    e->SetMinValue(min);
    e->SetMaxValue(max);
    e->SetValue(value);
    return e;
}

} // namespace

// The same -1 is inside 0 to FFFFFFFF but above 0 to FFFF, where it becomes 65535 and not 0. Equal
// limits switch the check off, so -5 passes through 0 to 0.
TEST(SpinValueRules, ClampComparesUnsignedInHexAndIgnoresEqualLimits) {
    struct Case {
        std::int32_t value, min, max;
        bool hex;
        std::int32_t expected;
    } cases[] = {
        {70000, 0, 65535, true, 65535}, {-1, 0, -1, true, -1}, // FFFFFFFF lies inside 0..FFFFFFFF
        {-1, 0, 65535, true, 65535},    {1, 2, 12, false, 2},           {13, 2, 12, false, 12},
        {-5, 0, 0, false, -5},          {1000000, 0, 0, true, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::ClampSpinValue(c.value, c.min, c.max, c.hex), c.expected)
            << c.value << " in " << c.min << ".." << c.max;
}

// Text is accepted whole or not at all. 2147483648 is one too many for a signed number, though its
// negative fits; hexadecimal allows 32 bits, so eight digits pass and nine do not. A prefix such
// as 0x is refused.
TEST(SpinValueRules, ParsesDecimalAndHexadecimalText) {
    struct Case {
        const char* text;
        bool hex;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"12", false, 12},
        {"-7", false, -7},
        {"12a", false, std::nullopt},
        {"-", false, std::nullopt},
        {"2147483648", false, std::nullopt},
        {"-2147483648", false, INT32_MIN},
        {"03f6", true, 0x3F6},
        {"FFFFFFFF", true, -1},
        {"100000000", true, std::nullopt},
        {"g", true, std::nullopt},
        {"0x10", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::ParseSpinText(QString::fromLatin1(c.text), c.hex), c.expected)
            << c.text;
}

// The step is range * distance / (8 * screen height), so 600 gives the divisor 4800. The first
// case is 65535 * -50 / 4800 = -682. The last product, 3355443000, exceeds a signed 32-bit number
// and must be formed in 64 bits; its step is 699050.
TEST(SpinValueRules, DragStepScalesWithRangeAndDistanceWithoutOverflow) {
    // Upwards (negative distance) gives a negative step: the value rises.
    EXPECT_EQ(controls::SpinDragStep(0, 65535, -50, 600), 65535 * -50 / 4800);
    // No upper limit above the lower one: a 24-bit range.
    EXPECT_EQ(controls::SpinDragStep(0, -1, 100, 600), 0xFFFFFF * 100 / 4800);
    // 0xFFFFFF x 200 does not fit 32 bits; the step must still point the right way.
    EXPECT_EQ(controls::SpinDragStep(0, -1, 200, 600), std::int64_t{0xFFFFFF} * 200 / 4800);
}

TEST_F(ControlsTest, HexFieldShowsPaddedDigitsAndClamps) {
    TSpinEd* chparm1 = MakeChParm1(window());
    chparm1->SetValue(0x3F6);
    EXPECT_EQ(chparm1->text(), "03F6");
    // 70000 is 11170 in hexadecimal. It must be clamped to FFFF, not cut to its last four digits.
    chparm1->SetValue(70000);
    EXPECT_EQ(chparm1->text(), "FFFF");
    EXPECT_EQ(chparm1->Value(), 65535);
}

TEST_F(ControlsTest, FullRangeHexFieldTakesAllBitsSet) {
    TSpinEd* chparm4 = MakeChParm4(window());
    chparm4->SetValue(static_cast<std::int32_t>(0xFFFFFFFFu));
    EXPECT_EQ(chparm4->text(), "FFFFFFFF");
    // The getter returns -1 here; the cast is how a caller gets the unsigned number back.
    EXPECT_EQ(static_cast<std::uint32_t>(chparm4->Value()), 0xFFFFFFFFu);
    chparm4->SetValue(0x6E000);
    EXPECT_EQ(chparm4->text(), "0006E000");
}

// The comparison comes after clamping, so asking for 1 in a field that starts at 2 is no change.
// The display setter replaces both value and text but stays silent.
TEST_F(ControlsTest, ValueReportsOnlyChangesAndDispValueNever) {
    TSpinEd* e = MakeDecimal(window(), 2, 12, 2);
    Counter changes;
    e->OnValueChange = changes.Handler();
    e->SetValue(2);
    EXPECT_EQ(changes.calls, 0);
    e->SetValue(1); // clamped to 2: no change
    EXPECT_EQ(changes.calls, 0);
    e->SetValue(7);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(changes.last_sender, e);
    e->SetDispValue(9);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(e->Value(), 9);
    EXPECT_EQ(e->text(), "9");
}

// Hexadecimal needs its own stop at zero: 0 - 1 is FFFFFFFF unsigned, which the clamp would turn
// into FFFF.
TEST_F(ControlsTest, StepDownStopsAtZeroInHexAndAtTheMinimumInDecimal) {
    TSpinEd* hex = MakeChParm1(window());
    TSpinEd* dec = MakeDecimal(window(), 0, 127, 0);
    // Shared by both fields, so one zero shows that neither reported anything.
    Counter changes;
    hex->OnValueChange = changes.Handler();
    dec->OnValueChange = changes.Handler();
    hex->StepDown();
    dec->StepDown();
    EXPECT_EQ(hex->Value(), 0);
    EXPECT_EQ(dec->Value(), 0);
    EXPECT_EQ(dec->text(), "0");
    EXPECT_EQ(changes.calls, 0);
    hex->StepUp();
    EXPECT_EQ(hex->text(), "0001");
    EXPECT_EQ(changes.calls, 1);
}

// The single beep belongs to StepUp; a refused StepDown is silent.
TEST_F(ControlsTest, ReadOnlyFieldBeepsOnStepUpOnly) {
    TSpinEd* e = MakeDecimal(window(), 0, 10, 5);
    e->SetReadOnly(true);
    e->StepUp();
    e->StepDown();
    EXPECT_EQ(e->Value(), 5);
    EXPECT_EQ(user_.Beeps(), 1);
}

TEST_F(ControlsTest, RefusedKeysBeepAndAreDropped) {
    ShowWindow();
    TSpinEd* hex = MakeChParm1(window());
    auto* pbsenz = MakeDecimal(window(), 2, 12, 2);
    pbsenz->SetEditorEnabled(false);
    hex->show();
    pbsenz->show();

    hex->setFocus();
    hex->SetValue(0x12);
    // Puts the caret behind the last digit, so Backspace takes the 2 of 0012. The text is not
    // padded again while editing.
    hex->setCursorPosition(4);
    QTest::keyClick(hex, Qt::Key_Backspace);
    EXPECT_EQ(hex->text(), "001");
    QTest::keyClick(hex, 'g');
    EXPECT_EQ(user_.Beeps(), 1);
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(user_.Beeps(), 2);
    EXPECT_EQ(hex->text(), "001");
    QTest::keyClick(hex, 'a');
    // The typed digit keeps its lower case, because formatting waits until the value is next set
    // or read in.
    EXPECT_EQ(hex->text(), "001a");
    // Four digits fill the field: a fifth is refused.
    QTest::keyClick(hex, 'b');
    EXPECT_EQ(user_.Beeps(), 3);
    EXPECT_EQ(hex->text(), "001a");

    user_.Clear();
    pbsenz->setFocus();
    pbsenz->setCursorPosition(1);
    QTest::keyClicks(pbsenz, "5a -");
    QTest::keyClick(pbsenz, Qt::Key_Backspace);
    // Four characters and the Backspace are refused one by one. The caret stood behind the 2, so
    // Backspace would have had something to delete.
    EXPECT_EQ(user_.Beeps(), 5);
    EXPECT_EQ(pbsenz->text(), "2");
}

// Text is pasted because typed letters are refused at the key, and only a paste can leave
// something unreadable such as 12a in the field. The cases run in order on one field, each
// starting from the value the last one left.
TEST_F(ControlsTest, LeavingTheFieldReadsItsText) {
    ShowWindow();
    TSpinEd* bank = MakeDecimal(window(), 1, 127, 5); // SpinBank
    TSpinEd* other = MakeChParm1(window());
    bank->show();
    other->show();
    Counter changes;
    bank->OnValueChange = changes.Handler();

    struct Case {
        QString pasted;
        std::int32_t value;
        QString shown;
    } cases[] = {
        {"12a", 1, "1"},  // unreadable: MinValue
        {"40", 40, "40"}, //
        {"", 1, "1"},     // empty gives 0, clamped to 1
        {"999", 127, "127"},
    };
    for (const Case& c : cases) {
        bank->setFocus();
        // Without focus there would be no focus to lose, and the text would never be read.
        ASSERT_TRUE(bank->hasFocus());
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(bank, Qt::Key_A, Qt::ControlModifier); // select all
        QTest::keyClick(bank, Qt::Key_Delete);
        if (!c.pasted.isEmpty())
            QTest::keyClick(bank, Qt::Key_V, Qt::ControlModifier);
        // The pasted text stands untouched, even when out of range, until focus leaves.
        EXPECT_EQ(bank->text(), c.pasted);
        other->setFocus(); // focus leaves the field
        EXPECT_EQ(bank->Value(), c.value) << c.pasted.toStdString();
        EXPECT_EQ(bank->text(), c.shown);
    }
    EXPECT_EQ(changes.calls, 4); // 5 -> 1 -> 40 -> 1 -> 127
}

TEST_F(ControlsTest, KeyboardFocusSelectsTheTextAndLockedFieldsTakeNoPaste) {
    ShowWindow();
    TSpinEd* first = MakeDecimal(window(), 0, 127, 0);
    TSpinEd* bank = MakeDecimal(window(), 1, 127, 64);
    first->show();
    bank->show();
    first->setFocus();
    // Tab reaches the second field because the two were created in this order under one window.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(bank->hasFocus());
    EXPECT_EQ(bank->selectedText(), "64");
    // A click places the caret instead.
    first->setFocus();
    QTest::mouseClick(bank, Qt::LeftButton, {}, QPoint(4, bank->height() / 2));
    ASSERT_TRUE(bank->hasFocus());
    EXPECT_EQ(bank->selectedText(), "");

    bank->SetEditorEnabled(false);
    QGuiApplication::clipboard()->setText("99");
    // The clipboard holds 99, a valid number within the limits, so only the lock can be what keeps
    // 64.
    QTest::keyClick(bank, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(bank, Qt::Key_Delete);
    EXPECT_EQ(bank->text(), "64");
    // Lifts the first lock so that read-only is tested by itself.
    bank->SetEditorEnabled(true);
    bank->SetReadOnly(true);
    QTest::keyClick(bank, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bank->text(), "64");
}

TEST_F(ControlsTest, ControlArrowKeysStep) {
    ShowWindow();
    TSpinEd* e = MakeDecimal(window(), 0, 10, 5);
    e->show();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(e->Value(), 6);
    QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(e->Value(), 4);
    QTest::keyClick(e, Qt::Key_Up); // without Ctrl the edit keeps the key
    EXPECT_EQ(e->Value(), 4);
}

// The field enforces its minimum height on resize, so a request for 5 pixels does not stick, while
// a larger height is kept.
TEST_F(ControlsTest, FieldKeepsItsMinimumHeightAndButtonAtTheRight) {
    ShowWindow();
    TSpinEd* e = MakeDecimal(window(), 0, 10, 5);
    e->show();
    e->resize(72, 5);
    EXPECT_EQ(e->height(), e->MinimumHeight());
    e->resize(80, 40);
    EXPECT_EQ(e->height(), 40);
    const QRect b = e->Button()->geometry();
    EXPECT_EQ(b.width(), 14);
    // In a field 80 wide the last pixel is 79, so 77 allows a gap of two at the edge.
    EXPECT_GE(b.right(), 80 - 3);
}

TEST_F(ControlsTest, HoldingTheUpHalfRepeatsAfter400ThenEvery100Ms) {
    ShowWindow();
    auto* button = new TSpinBtn(window());
    button->show();
    Counter up, down;
    button->OnUpClick = up.Handler();
    button->OnDownClick = down.Handler();

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_EQ(up.calls, 1); // at once
    EXPECT_TRUE(button->UpPressed());
    // The timer is found as a child object of the button; it must remain one for this check to
    // work.
    auto* timer = button->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 400);
    QTRY_COMPARE_WITH_TIMEOUT(up.calls, 2, 5000);
    EXPECT_EQ(timer->interval(), 100); // the shared repeat interval from now on
    QTRY_COMPARE_WITH_TIMEOUT(up.calls, 4, 5000);
    EXPECT_EQ(timer->interval(), 100);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(button->UpPressed());
    // Taken after the release because slow polling may have let through more clicks than the four
    // waited for. The 250 ms that follow would hold two more repeats if the timer were still
    // running.
    const int after_release = up.calls;
    QTest::qWait(250);
    EXPECT_EQ(up.calls, after_release);
    EXPECT_EQ(down.calls, 0);

    // The lower half, including the row both halves share, is tested second.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(7, 20));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(7, 20));
    EXPECT_EQ(down.calls, 1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 12)); // 26 div 2 - 1 = 12: both
    // Row 12 lies above the middle of 26 and must still count for the upper half.
    EXPECT_EQ(up.calls, after_release + 1);
}

TEST_F(ControlsTest, SpeedDragHasADeadZoneAndShrinksTheInterval) {
    ShowWindow();
    auto* button = new TSpinBtn(window());
    button->show();
    Counter speed, stop;
    button->OnSpeedChange = speed.Handler();
    button->OnSpeedStop = stop.Handler();
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(7, 13));
    // The right button starts speed mode; the left one clicks and repeats.
    EXPECT_TRUE(button->SpeedMode());
    QTest::mouseMove(button, QPoint(7, 13 - 6));
    EXPECT_EQ(button->SpeedDistance(), -6);
    // Longer than the first delay of 400 ms, so silence here is due to the dead zone and not to a
    // timer that has yet to fire.
    QTest::qWait(700);
    EXPECT_EQ(speed.calls, 0); // 6 pixels are not enough
    QTest::mouseMove(button, QPoint(7, 13 + 30));
    EXPECT_EQ(button->SpeedDistance(), 30);
    // Read from the class and not from this button: the drag distance shortens an interval that
    // buttons share.
    EXPECT_LT(TSpinBtn::RepeatInterval(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(speed.calls >= 2, 5000);
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(7, 43));
    EXPECT_FALSE(button->SpeedMode());
    // The stop event comes once, with the release, and the speed events end there.
    EXPECT_EQ(stop.calls, 1);
    const int after_release = speed.calls;
    QTest::qWait(300);
    EXPECT_EQ(speed.calls, after_release);
}

// During the drag the value and text move on while OnValueChange stays quiet; the release sends
// one report for the whole movement.
TEST_F(ControlsTest, SpeedDragReportsTheValueOnceAtTheRelease) {
    ShowWindow();
    TSpinEd* e = MakeChParm1(window());
    e->show();
    Counter changes;
    e->OnValueChange = changes.Handler();
    TSpinBtn* button = e->Button();
    const QPoint middle(7, button->height() / 2);
    QTest::mousePress(button, Qt::RightButton, {}, middle);
    QTest::mouseMove(button, middle - QPoint(0, 60)); // upwards: the value rises
    QTRY_VERIFY_WITH_TIMEOUT(e->Value() > 0, 5000);
    // The step depends on the screen, so the test computes it from the real height. At 600 it
    // would be 65535 * -60 / 4800 = -819.
    const int screen_height = button->screen()->geometry().height();
    const std::int32_t step = controls::SpinDragStep(0, 65535, -60, screen_height);
    // Stops the test if the step is zero, which would make the remainder below a division by zero.
    ASSERT_LT(step, 0);
    QTRY_VERIFY_WITH_TIMEOUT(e->Value() >= -2 * step, 5000);
    // The field started at 0 and each tick subtracts the negative step, so the value must be a
    // whole multiple of it. This holds as long as the upper limit has not been reached.
    EXPECT_EQ(e->Value() % -step, 0);
    EXPECT_EQ(e->text(), controls::FormatSpinValue(e->Value(), true, 4));
    EXPECT_EQ(changes.calls, 0);
    QTest::mouseRelease(button, Qt::RightButton, {}, middle - QPoint(0, 60));
    EXPECT_EQ(changes.calls, 1);
    const std::int32_t held = e->Value();
    QTest::qWait(300);
    EXPECT_EQ(e->Value(), held);
}
