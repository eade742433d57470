/*
 * Draws a caption twice, first in the shadow colour one pixel right and down, then in the text
 * colour over it. Measuring and painting both take TextFlags(), so the size found suits the text
 * drawn. Mouse events go on to the Click methods of the base class, and the release also tells
 * whether it was inside the label.
 */
#include "label3d.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

TLabel3D::TLabel3D(QWidget* parent) : TLabel3D(QString(), parent) {}

TLabel3D::TLabel3D(const QString& caption, QWidget* parent) : TCustomLabel(caption, false, parent) {
    shadow_color_ = palette().color(QPalette::Light);
    // One pixel more each way than the text, for its shadow.
    resize(sizeHint());
}

void TLabel3D::SetShadowColor(const QColor& color) {
    if (color == shadow_color_)
        return;
    shadow_color_ = color;
    update();
}

QSize TLabel3D::sizeHint() const {
    const int flags = TextFlags();
    // The shadow's pixel comes off the wrapping width, as in paintEvent: a label 101 wide wraps
    // its text at 100.
    const int wrap_width = wordWrap() && width() > 1 ? width() - 1 : 10000;
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, wrap_width, 10000), flags, text());
    return bounds.size() + QSize(1, 1);
}

void TLabel3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!Transparent())
        p.fillRect(rect(), Color());
    const int flags = TextFlags();
    const QRect text_rect = rect().adjusted(0, 0, -1, -1);
    p.setFont(font());
    p.setPen(shadow_color_);
    // Drawn before the text, or the shadow would cover it.
    p.drawText(text_rect.translated(1, 1), flags, text());
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::WindowText)
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(text_rect, flags, text());
}

void TLabel3D::mousePressEvent(QMouseEvent* event) {
    ClickPressed(*event);
}

void TLabel3D::mouseReleaseEvent(QMouseEvent* event) {
    ClickReleased(*event, rect().contains(event->position().toPoint()));
}

void TLabel3D::mouseDoubleClickEvent(QMouseEvent* event) {
    ClickDoubled(*event);
}

} // namespace controls
