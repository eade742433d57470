/*
 * Drives the drag gauge through its rule functions, its setters, synthetic mouse events and
 * grabbed pixels. Two builders supply the gauges: one that takes the mouse and one with user
 * dragging switched off. A mouse position becomes a percentage of the width, the setter clamps it,
 * and a change then runs the handler with the stored value. The click tests show the window before
 * they send mouse events.
 */
#include "controls/drggauge.h"
#include "controlstest.h"

#include <QImage>

using controls::TDragGauge;
using controlstest::ControlsTest;
using controlstest::Counter;

namespace {

// GMIDFile: the MIDI file position, navy bar, etched frame, no caption.
TDragGauge* MakePositionGauge(QWidget* parent) {
    auto* g = new TDragGauge(parent);
    // The drag tests divide by this width: x = 61 gives (61 + 2) * 100 / 127 = 49. Another width
    // needs new expected values.
    g->resize(127, 16);
    g->SetBarColor(QColor(0, 0, 128));
    g->SetBorderStyle(controls::bsSimple);
    g->SetTextStyle(controls::tsNone);
    g->SetMaxValue(100);
    g->show();
    return g;
}

// RAMGauge: free sound memory, lime bar, numbers, not draggable.
TDragGauge* MakeMemoryGauge(QWidget* parent) {
    auto* g = new TDragGauge(parent);
    g->SetAllowUserDrag(false);
    g->SetBarColor(QColor(0, 255, 0));
    g->SetTextStyle(controls::tsNumbers);
    g->show();
    return g;
}

// Compares colours exactly, so a blended edge pixel does not count. Each match adds 1 through the
// bool.
int CountPixels(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

TEST(GaugeRules, CaptionsAndPercentages) {
    EXPECT_EQ(controls::GaugeCaption(controls::tsNumbers, 512, 2048), "512 of 2048");
    EXPECT_EQ(controls::GaugeCaption(controls::tsPercent, 5, 0), "0%");
    EXPECT_EQ(controls::GaugeCaption(controls::tsPercent, 2, 3), "66%");
    EXPECT_EQ(controls::GaugeCaption(controls::tsNone, 2, 3), "");
    EXPECT_EQ(controls::GaugeDragValue(61, 127), 49); // Trunc(63 * 100 / 127)
    EXPECT_EQ(controls::GaugeDragValue(0, 0), 0);
}

// The handler receives the clamped value, not the requested one: 150 is reported as 100 and -4 as
// 0. Comparison happens after clamping, so a repeated 100 is silent.
TEST_F(ControlsTest, GaugeClampsAndReportsTheStoredValue) {
    TDragGauge* g = MakePositionGauge(window());
    std::vector<std::int32_t> reported;
    g->OnChange = [&](QObject*, std::int32_t v) { reported.push_back(v); };
    g->SetCurValue(150);
    EXPECT_EQ(g->CurValue(), 100);
    g->SetCurValue(100); // no change: no report
    g->SetCurValue(-4);
    EXPECT_EQ(g->CurValue(), 0);
    EXPECT_EQ(reported, (std::vector<std::int32_t>{100, 0}));
    g->SetMaxValue(50); // not clamped again
    EXPECT_EQ(g->CurValue(), 0);
}

TEST_F(ControlsTest, ClickingThePositionGaugeSetsThePercentageOfItsWidth) {
    ShowWindow();
    TDragGauge* g = MakePositionGauge(window());
    Counter starts, ends;
    g->OnStartDrag = starts.Handler();
    g->OnEndDrag = ends.Handler();
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(61, 8));
    EXPECT_EQ(g->CurValue(), 49);
    EXPECT_EQ(starts.calls, 1);
    EXPECT_EQ(ends.calls, 1);
    // Dragging follows the mouse until the release.
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(10, 8));
    QTest::mouseMove(g, QPoint(100, 8));
    EXPECT_EQ(g->CurValue(), 102 * 100 / 127);
    // Left of the gauge the rule goes negative, (-30 + 2) * 100 / 127 = -22, and the setter brings
    // it to 0.
    QTest::mouseMove(g, QPoint(-30, 8));
    EXPECT_EQ(g->CurValue(), 0);
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(-30, 8));
    EXPECT_FALSE(g->Dragging());
}

// The end event comes with the release even though no drag began, so a handler for it cannot
// assume an earlier start event.
TEST_F(ControlsTest, MemoryGaugeIgnoresClicksButReportsTheirEnd) {
    ShowWindow();
    TDragGauge* g = MakeMemoryGauge(window());
    g->SetMaxValue(2048);
    g->SetCurValue(512);
    Counter starts, ends;
    g->OnStartDrag = starts.Handler();
    g->OnEndDrag = ends.Handler();
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(g->CurValue(), 512);
    EXPECT_EQ(starts.calls, 0);
    EXPECT_EQ(ends.calls, 1);
}

TEST_F(ControlsTest, GaugeBarCoversItsShareAndNothingAtZero) {
    TDragGauge* g = MakeMemoryGauge(window());
    // A caption would be painted over the bar and spoil the pixel counts.
    g->SetTextStyle(controls::tsNone);
    const QColor lime(0, 255, 0);
    // With a maximum of 0 there is no share to compute; painting must survive that and leave the
    // bar empty.
    g->SetMaxValue(0);
    g->SetCurValue(0);
    EXPECT_EQ(CountPixels(g->grab().toImage(), lime), 0);
    g->SetMaxValue(100);
    g->SetCurValue(50);
    const QImage half = g->grab().toImage();
    // One row of the bar: half of the width less one.
    int row = 0;
    for (int x = 0; x < half.width(); ++x)
        row += half.pixelColor(x, 10) == lime;
    // 50 of 100 over 199 pixels is 99; the tolerance of 2 leaves room for the frame and rounding.
    EXPECT_NEAR(row, (200 - 1) / 2, 2);
    g->setEnabled(false);
    EXPECT_EQ(CountPixels(g->grab().toImage(), lime), 0); // a disabled gauge draws grey
}
