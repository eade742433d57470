#pragma once
// TDragGauge, a horizontal bar gauge showing CurValue against MaxValue, which the user may drag
// to a new value: a press or drag at x sets CurValue to the percentage of the width at x,
// whatever MaxValue is (the position gauge keeps MaxValue at 100).
#include "events.h"

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace controls {

enum TBorderStyle : std::uint8_t { bsSimple, bsComplex };
enum TTextStyle : std::uint8_t { tsPercent, tsNumbers, tsNone };

// OnChange: CurValue was set; the value is the stored (clamped) one.
using TGaugeChangeEvent = std::function<void(QObject* sender, std::int32_t value)>;

// Trunc(cur x 100 / max), 0 when max is 0.
int GaugePercentage(std::int32_t cur_value, std::int32_t max_value);
// The value a press at x sets on a gauge `width` pixels wide: Trunc((x + 2) x 100 / width).
std::int32_t GaugeDragValue(int x, int width);
// The caption: "%d%%", "%d of %d" or nothing.
QString GaugeCaption(TTextStyle style, std::int32_t cur_value, std::int32_t max_value);

class TDragGauge : public QWidget {
    Q_OBJECT
public:
    // 200 x 20 pixels.
    explicit TDragGauge(QWidget* parent = nullptr);

    bool AllowUserDrag() const { return allow_user_drag_; }
    void SetAllowUserDrag(bool on);
    QColor BarColor() const { return bar_color_; }
    void SetBarColor(const QColor& color);
    TBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TBorderStyle style);
    std::int32_t CurValue() const { return cur_value_; }
    // When it differs from the stored value: store it clamped to 0..MaxValue, repaint and run
    // OnChange with the stored value.
    void SetCurValue(std::int32_t value);
    std::int32_t MaxValue() const { return max_value_; }
    void SetMaxValue(std::int32_t value); // CurValue is not clamped again
    TTextStyle TextStyle() const { return text_style_; }
    void SetTextStyle(TTextStyle style);
    int Percentage() const { return GaugePercentage(cur_value_, max_value_); }
    bool Dragging() const { return dragging_; }

    TGaugeChangeEvent OnChange;
    TNotifyEvent OnStartDrag; // a mouse button went down while AllowUserDrag
    TNotifyEvent OnEndDrag;   // a mouse button went up, dragged or not

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool allow_user_drag_ = true;
    QColor bar_color_{255, 0, 0};
    TBorderStyle border_style_ = bsComplex;
    std::int32_t cur_value_ = 0;
    std::int32_t max_value_ = 100;
    TTextStyle text_style_ = tsPercent;
    bool dragging_ = false;
};

} // namespace controls
