/*
 * Shows a value as a bar with an optional caption and lets the mouse set it. Code and mouse both
 * change the value through SetCurValue, which clamps it, schedules a repaint and runs OnChange. A
 * press sets the dragging flag, moves are followed while it is set, and a release clears it.
 */
#include "drggauge.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include <algorithm>

namespace controls {

// The product is taken in 64 bits because cur_value * 100 can overflow 32. The result passes 100
// when the maximum was lowered below the current value.
int GaugePercentage(std::int32_t cur_value, std::int32_t max_value) {
    if (max_value == 0)
        return 0;
    return static_cast<int>(std::int64_t{cur_value} * 100 / max_value);
}

// On a 200-pixel gauge x = 98 gives 50 and x = 198 already gives 100. Positions outside the widget
// give values below 0 or above 100, which SetCurValue clamps.
std::int32_t GaugeDragValue(int x, int width) {
    if (width <= 0)
        return 0;
    return static_cast<std::int32_t>((std::int64_t{x} + 2) * 100 / width);
}

QString GaugeCaption(TTextStyle style, std::int32_t cur_value, std::int32_t max_value) {
    switch (style) {
    case tsPercent:
        return QStringLiteral("%1%").arg(GaugePercentage(cur_value, max_value));
    case tsNumbers:
        return QStringLiteral("%1 of %2").arg(cur_value).arg(max_value);
    case tsNone:
        break;
    }
    return {};
}

TDragGauge::TDragGauge(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 20);
}

void TDragGauge::SetAllowUserDrag(bool on) {
    if (on == allow_user_drag_)
        return;
    allow_user_drag_ = on;
    update();
}

void TDragGauge::SetBarColor(const QColor& color) {
    bar_color_ = color;
    update();
}

void TDragGauge::SetBorderStyle(TBorderStyle style) {
    if (style == border_style_)
        return;
    border_style_ = style;
    update();
}

void TDragGauge::SetCurValue(std::int32_t value) {
    // Compares the value before clamping: at a stored maximum of 100, setting 150 stores 100 again
    // and still runs OnChange.
    if (value == cur_value_)
        return;
    std::int32_t v = value;
    if (v > max_value_)
        v = max_value_;
    // Tested after the upper limit, so a negative maximum ends at 0.
    if (v < 0)
        v = 0;
    cur_value_ = v;
    update();
    if (OnChange)
        OnChange(this, cur_value_);
}

void TDragGauge::SetMaxValue(std::int32_t value) {
    if (value == max_value_)
        return;
    max_value_ = value;
    update();
}

void TDragGauge::SetTextStyle(TTextStyle style) {
    if (style == text_style_)
        return;
    text_style_ = style;
    update();
}

void TDragGauge::paintEvent(QPaintEvent*) {
    // Drawn off screen and copied in one piece, so that a dragged bar does not flicker.
    QPixmap image(size() * devicePixelRatio());
    // The pixmap is sized in device pixels; the ratio lets the drawing below use widget
    // coordinates.
    image.setDevicePixelRatio(devicePixelRatio());
    {
        QPainter p(&image);
        const QPalette& pal = palette();
        const QBrush face = pal.brush(QPalette::Active, QPalette::Button);
        const QRect all = rect();
        if (border_style_ == bsSimple) {
            p.fillRect(all, face);
            qDrawShadeRect(&p, all, pal, true, 1, 0, nullptr);
        } else {
            qDrawWinPanel(&p, all, pal, true, &face);
        }
        const QRect interior = all.adjusted(2, 2, -2, -2);

        const int w = width();
        const int percentage = Percentage();
        // At 200 pixels and 50 percent this is 199 * 0.5, cut to 99. The limit holds the bar
        // inside when the percentage exceeds 100.
        const int bar_width = std::min(static_cast<int>((w - 1) * percentage * 0.01), w - 1);
        if (bar_width > 0) {
            const QRect bar(1, interior.top(), bar_width, interior.height() - 1);
            // The bar starts at x = 1 but is cut to the interior, which begins at 2, so it never
            // covers the border.
            p.fillRect(bar.intersected(interior),
                       isEnabled() ? bar_color_ : QColor(0x80, 0x80, 0x80));
        }

        const QString caption = GaugeCaption(text_style_, cur_value_, max_value_);
        if (!caption.isEmpty()) {
            p.setFont(font());
            p.setPen(isEnabled() ? pal.color(QPalette::Active, QPalette::WindowText)
                                 : pal.color(QPalette::Disabled, QPalette::WindowText));
            p.drawText(all, Qt::AlignCenter, caption);
        }
    }
    QPainter(this).drawPixmap(0, 0, image);
}

void TDragGauge::mousePressEvent(QMouseEvent* event) {
    if (!allow_user_drag_)
        return;
    dragging_ = true;
    // Runs before the value changes, so the handler still sees the old one.
    if (OnStartDrag)
        OnStartDrag(this);
    SetCurValue(GaugeDragValue(event->position().toPoint().x(), width()));
    // Paints at once instead of waiting for the scheduled update, so the bar keeps up with the
    // mouse.
    repaint();
}

void TDragGauge::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double-click as this event, so it is treated as another
    // press.
    mousePressEvent(event);
}

void TDragGauge::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    SetCurValue(GaugeDragValue(event->position().toPoint().x(), width()));
    repaint();
}

void TDragGauge::mouseReleaseEvent(QMouseEvent*) {
    // The flag is cleared afterwards, so Dragging() tells the handler whether a drag was under
    // way.
    if (OnEndDrag)
        OnEndDrag(this);
    dragging_ = false;
}

} // namespace controls
