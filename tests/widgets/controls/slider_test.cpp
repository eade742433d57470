/*
 * Checks the slider's two-way conversion between value and thumb position, and which actions run
 * which event. The travel is the slider's length less the thumb, and integer division truncates in
 * both directions. Thumb drags use coordinates of the thumb, which itself moves as the value
 * changes, while track clicks use the slider's own. Handlers are attached after the set-up, so the
 * counters start clean.
 */
#include "controls/newslide.h"
#include "controlstest.h"

using controls::TNewSlider;
using controlstest::ControlsTest;
using controlstest::Counter;

namespace {

// The value comes after the maximum because it is clamped to it. The slider is sized before its
// thumb position is read.
TNewSlider* MakeSlider(QWidget* parent, controls::TSliderOrientation orientation, QSize size,
                       int maximum, int value) {
    auto* s = new TNewSlider(parent);
    s->SetOrientation(orientation);
    s->resize(size);
    s->SetMaximum(maximum);
    s->SetValue(value);
    s->show();
    return s;
}

// The centre of the thumb, in the thumb's coordinates.
QPoint Centre(const QWidget* w) {
    return QPoint(w->width() / 2, w->height() / 2);
}

} // namespace

// Vertical positions count from the bottom: the travel is 91 - 10 = 81 and 8192 * 81 / 16383
// truncates to 40, which leaves 91 - 40 - 10 = 41.
TEST_F(ControlsTest, PitchBendThumbSitsAt41ForTheMiddleValue) {
    // sLBend: vertical, 0 to 16383, 91 high, a scale of 9 steps, thumb 10.
    TNewSlider* bend = MakeSlider(window(), controls::slVertical, QSize(24, 91), 16383, 0);
    bend->SetScaleSteps(9);
    bend->SetValue(8192);
    EXPECT_EQ(bend->Thumb()->y(), 41); // 91 - 8192 * 81 div 16383 - 10
    EXPECT_EQ(bend->Thumb()->height(), 10);
    EXPECT_EQ(bend->Thumb()->width(), 24);
    bend->SetValue(16383);
    EXPECT_EQ(bend->Thumb()->y(), 0); // the maximum is at the top
    bend->SetShowScale(true);
    // The scale takes 4 pixels on either side, so the thumb moves in by 4 and loses 8 of its
    // width.
    EXPECT_EQ(bend->Thumb()->x(), 4);
    EXPECT_EQ(bend->Thumb()->width(), 24 - 8);
}

TEST_F(ControlsTest, DraggingTheThumbTenPixelsMovesByTheRangeShare) {
    ShowWindow();
    // SlideRVal: horizontal, 0 to 65535, 111 wide, thumb bevel 5.
    TNewSlider* slide = MakeSlider(window(), controls::slHoriz, QSize(111, 16), 65535, 0);
    slide->SetThumbBevel(5);
    Counter changes, starts, ends;
    slide->OnValueChange = changes.Handler();
    slide->OnStartSlide = starts.Handler();
    slide->OnEndSlide = ends.Handler();
    QWidget* thumb = slide->Thumb();
    const QPoint at = Centre(thumb);
    QTest::mousePress(thumb, Qt::LeftButton, {}, at);
    EXPECT_TRUE(slide->Sliding());
    EXPECT_EQ(starts.calls, 1);
    // Only the horizontal part counts here; the 3 pixels down are ignored. The travel is 111 - 10
    // = 101.
    QTest::mouseMove(thumb, at + QPoint(10, 3));
    EXPECT_EQ(slide->Value(), 6488); // 65535 * 10 div 101
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(ends.calls, 0);
    // After the move the thumb lies under the mouse again, so the release is given at the original
    // point within it. It ends the slide without another change.
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, at);
    EXPECT_FALSE(slide->Sliding());
    EXPECT_EQ(ends.calls, 1);
}

TEST_F(ControlsTest, DragRelativeToThePressPointAndClampedAtTheEnds) {
    ShowWindow();
    TNewSlider* vel = MakeSlider(window(), controls::slHoriz, QSize(100, 16), 127, 100); // SNVel
    QWidget* thumb = vel->Thumb();
    const QPoint press = Centre(thumb);
    // Kept in slider coordinates because the thumb shifts with each move. Every target is mapped
    // back through the thumb's current place, so distances are measured from the press and not
    // from the last step.
    const QPoint press_in_slider = thumb->mapTo(vel, press);
    QTest::mousePress(thumb, Qt::LeftButton, {}, press);
    QTest::mouseMove(thumb, thumb->mapFrom(vel, press_in_slider - QPoint(18, 0)));
    // The offset is 127 * -18 / 90 = -25 after truncation towards zero, which gives 75.
    EXPECT_EQ(vel->Value(), 100 + 127 * -18 / 90);
    QTest::mouseMove(thumb, thumb->mapFrom(vel, press_in_slider + QPoint(500, 0)));
    EXPECT_EQ(vel->Value(), 127);
    QTest::mouseRelease(thumb, Qt::LeftButton);
}

TEST_F(ControlsTest, TrackClickStepsByExactlyOne) {
    ShowWindow();
    TNewSlider* cl = MakeSlider(window(), controls::slHoriz, QSize(100, 16), 127, 50);
    Counter changes;
    cl->OnValueChange = changes.Handler();
    // Read at value 50, where the thumb starts at 50 * 90 / 127 = 35. After the step to 51 it
    // starts at 36, so one pixel left of the old edge is still on the track.
    const int thumb_left = cl->Thumb()->x();
    QTest::mouseClick(cl, Qt::LeftButton, {}, QPoint(98, 8)); // far right of the thumb
    EXPECT_EQ(cl->Value(), 51);
    QTest::mouseClick(cl, Qt::RightButton, {}, QPoint(thumb_left - 1, 8)); // any button
    EXPECT_EQ(cl->Value(), 50);
    EXPECT_EQ(changes.calls, 2);

    TNewSlider* master = MakeSlider(window(), controls::slVertical, QSize(20, 80), 31, 10);
    const int thumb_top = master->Thumb()->y();
    QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(10, 79)); // below: down
    EXPECT_EQ(master->Value(), 9);
    // The old top is still good enough: at value 9 the thumb sits slightly lower, so 5 pixels
    // above its former top remains above it.
    QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(10, thumb_top - 5)); // above: up
    EXPECT_EQ(master->Value(), 10);
}

TEST_F(ControlsTest, ValueAndDispValueRunTheirEventsOnlyOnAChange) {
    TNewSlider* s = MakeSlider(window(), controls::slHoriz, QSize(100, 16), 127, 0);
    Counter changes, shown;
    s->OnValueChange = changes.Handler();
    s->OnDispValue = shown.Handler();
    s->SetValue(200);
    EXPECT_EQ(s->Value(), 127);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(shown.calls, 1);
    s->SetValue(127);
    s->SetDispValue(127);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(shown.calls, 1);
    // The display setter moves the thumb and runs only the display event. SetValue runs both, and
    // neither setter runs anything when the value stays the same.
    s->SetDispValue(5);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(shown.calls, 2);
    EXPECT_EQ(s->Thumb()->x(), 5 * 90 / 127);
}

TEST_F(ControlsTest, LoweringTheMaximumMovesAndReportsTheValue) {
    TNewSlider* s = MakeSlider(window(), controls::slHoriz, QSize(100, 16), 127, 100);
    Counter changes;
    s->OnValueChange = changes.Handler();
    // 100 still fits under 110, so nothing is reported; only a limit that forces the value to move
    // counts as a change.
    s->SetMaximum(110);
    EXPECT_EQ(changes.calls, 0);
    s->SetMaximum(64);
    EXPECT_EQ(s->Value(), 64);
    EXPECT_EQ(changes.calls, 1);
    s->SetValue(5);
    s->SetMinimum(10);
    EXPECT_EQ(s->Value(), 10);
    // The three reports are the cut to 64, the explicit 5 and the lift to the new minimum of 10.
    EXPECT_EQ(changes.calls, 3);
}

TEST_F(ControlsTest, MoveAfterAThumbDoubleClickIsIgnored) {
    ShowWindow();
    TNewSlider* bend = MakeSlider(window(), controls::slVertical, QSize(24, 91), 16383, 1000);
    Counter dbl;
    // Counts by hand because this handler also moves the thumb away from under the mouse. Without
    // the skipped move, the next mouse event would immediately drag the value off 8192.
    bend->OnThumbDblClick = [&](QObject* sender) {
        ++dbl.calls;
        bend->SetValue(8192); // what the pitch-bend handler does
        (void)sender;
    };
    QWidget* thumb = bend->Thumb();
    const QPoint at = Centre(thumb);
    QTest::mousePress(thumb, Qt::LeftButton, {}, at);
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, at);
    QTest::mouseDClick(thumb, Qt::LeftButton, {}, at);
    EXPECT_EQ(dbl.calls, 1);
    EXPECT_EQ(bend->Value(), 8192);
    // The flag is read through the class, without naming a particular thumb. One move consumes it,
    // so dragging resumes with the second.
    EXPECT_TRUE(controls::TThumb::IgnoreNextMove());
    QTest::mouseMove(thumb, at - QPoint(0, 20)); // button still held
    EXPECT_EQ(bend->Value(), 8192);
    EXPECT_FALSE(controls::TThumb::IgnoreNextMove());
    QTest::mouseMove(thumb, at - QPoint(0, 20)); // the next one drags again
    EXPECT_GT(bend->Value(), 8192);
    QTest::mouseRelease(thumb, Qt::LeftButton);
}
