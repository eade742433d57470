/*
 * Checks how a TcheckList parses, refuses and measures its tab stops, how it reports clicks and
 * changes, and how high its rows are. The window tests take their list from MakeRList(), in the
 * standard style with one stop at 30, and switch the style where a rule differs. Refusals come as
 * ControlError exceptions, which ErrorText() turns into text to compare.
 */
#include "controls/chklist.h"
#include "controls/controlerror.h"
#include "controlstest.h"

using controls::ControlError;
using controls::TcheckList;
using controlstest::ControlsTest;
using controlstest::Counter;

namespace {

// RList: the reverb parameter rows, a name, a tab and four hex digits.
TcheckList* MakeRList(QWidget* parent) {
    // The parent owns the list, so it goes with the test's window and no test deletes it.
    auto* list = new TcheckList(parent);
    list->SetSelectedStyle(controls::psStandard);
    list->SetTabStops("30");
    list->SetItemHeight(13);
    list->SetColor(QColor(0xC0, 0xC0, 0xC0));
    for (const char* row : {"Reverb mode\t0000", "Early reflections\t44C3", "Feedback\tFFFF"})
        list->addItem(QString::fromLatin1(row));
    list->resize(200, 120);
    list->show();
    return list;
}

// Gives an empty text when nothing was thrown, so a missing refusal fails the comparison. Other
// kinds of exception pass through.
QString ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ControlError& e) {
        return e.Text();
    }
    return {};
}

QPoint RowCentre(TcheckList* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

} // namespace

// A semicolon in first place stays part of the stop, so ";30" is one entry, while one at the end
// adds an empty entry.
TEST(TabStopRules, SplitsAtSemicolonsButNotAtTheFirstCharacter) {
    EXPECT_EQ(controls::SplitTabStops("30"), QStringList{"30"});
    EXPECT_EQ(controls::SplitTabStops("30;45;60"), (QStringList{"30", "45", "60"}));
    EXPECT_EQ(controls::SplitTabStops(";30"), QStringList{";30"});
    EXPECT_EQ(controls::SplitTabStops(""), QStringList{});
    EXPECT_EQ(controls::SplitTabStops("30;"), (QStringList{"30", ""}));
}

TEST_F(ControlsTest, InvalidTabStopIsRefusedWithItsText) {
    TcheckList* list = MakeRList(window());
    // One bad entry refuses the whole text, even though the 30 before it is valid.
    EXPECT_EQ(ErrorText([&] { list->SetTabStops("30;x"); }), "x is an invalid tab stop");
    EXPECT_EQ(ErrorText([&] { list->SetTabStops(";30"); }), ";30 is an invalid tab stop");
    EXPECT_EQ(list->TabStops(), "30"); // unchanged by a refused text
    list->SetTabStops("20;40");
    EXPECT_EQ(list->TabStops(), "20;40");
}

// Both texts are made of numbers, but the standard list box takes neither a descending nor a
// negative stop. The check-box style accepts "30;20" and keeps it, so the refusal comes later, on
// the change back to the standard style.
TEST_F(ControlsTest, TabStopsTheListCannotTakeAreRefused) {
    TcheckList* list = MakeRList(window());
    EXPECT_EQ(ErrorText([&] { list->SetTabStops("30;20"); }), "Could not set tab stops.");
    EXPECT_EQ(ErrorText([&] { list->SetTabStops("-4"); }), "Could not set tab stops.");
    // The check-box style draws its own tabs: the list box is not asked.
    list->SetSelectedStyle(controls::psCheckbox);
    EXPECT_NO_THROW(list->SetTabStops("30;20"));
    EXPECT_EQ(ErrorText([&] { list->SetSelectedStyle(controls::psStandard); }),
              "Could not set tab stops.");
}

TEST_F(ControlsTest, TabStopsCountInAverageCharacterWidths) {
    TcheckList* list = MakeRList(window());
    const int average = list->fontMetrics().averageCharWidth();
    const std::vector<int> pixels = list->TabStopPixels();
    ASSERT_EQ(pixels.size(), 1u);
    // Through dialog units the list may round down by less than a quarter of a character.
    EXPECT_LE(pixels[0], 30 * average);
    // With an average width of 7 pixels the stop at 30 may lie from 204 to 210; the check-box
    // style below must give exactly 210.
    EXPECT_GT(pixels[0], 30 * average - average);
    list->SetSelectedStyle(controls::psCheckbox);
    EXPECT_EQ(list->TabStopPixels(), std::vector<int>{30 * average});
    list->SetUseTabStops(false);
    EXPECT_TRUE(list->TabStopPixels().empty());
}

// OnChange compares with the index of the last click and not with the current selection. Row 1,
// selected from code, therefore counts as a change on its first click but not on its second.
TEST_F(ControlsTest, ClickOnTheSelectedItemRunsOnClickButNotOnChange) {
    ShowWindow();
    TcheckList* list = MakeRList(window());
    Counter clicks, changes;
    list->OnClick = clicks.Handler();
    list->OnChange = changes.Handler();
    list->SetItemIndex(1); // from code: no event
    EXPECT_EQ(clicks.calls, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks.calls, 1);
    EXPECT_EQ(changes.calls, 1); // differs from the last click's index (none)
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
    EXPECT_EQ(clicks.calls, 2);
    EXPECT_EQ(changes.calls, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(changes.calls, 2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->ItemIndex(), 1);
    // Three mouse clicks and the Up key, which counts as a click too.
    EXPECT_EQ(clicks.calls, 4);
    EXPECT_EQ(changes.calls, 3);
}

TEST_F(ControlsTest, DrawnStylesUseTheFixedItemHeight) {
    TcheckList* list = MakeRList(window());
    list->SetSelectedStyle(controls::psCheckbox);
    list->SetItemHeight(21);
    EXPECT_EQ(list->visualItemRect(list->item(1)).height(), 21);
    list->SetSelectedStyle(controls::psBold);
    EXPECT_FALSE(list->BitMap().isNull());
    // Row 2 starts below two rows of 21 pixels, at 42: the height set in the check-box style holds
    // in the bold style as well.
    EXPECT_EQ(list->visualItemRect(list->item(2)).top(), 42);
}
