/*
 * Paints a caption twice, the shadow copy first and the text over it, and turns a left press and
 * release into a click. Measuring and painting build their text flags from the same alignment,
 * wrap and accelerator settings, so the size hint matches what is drawn. The setters store a value
 * and ask for a repaint; they leave the label's size alone.
 */
#include "label3d.h"

#include "labeltextflags.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

TLabel3D::TLabel3D(QWidget* parent) : TLabel3D(QString(), parent) {}

TLabel3D::TLabel3D(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    // Both colours are copied here, so a later palette change does not reach them, while the text
    // colour is read again at each paint.
    shadow_color_ = palette().color(QPalette::Light);
    color_ = palette().color(QPalette::Window);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // One pixel more each way than the text, for its shadow.
    resize(sizeHint());
}

void TLabel3D::SetShadowColor(const QColor& color) {
    if (color == shadow_color_)
        return;
    shadow_color_ = color;
    update();
}

void TLabel3D::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TLabel3D::SetTransparent(bool on) {
    transparent_ = on;
    update();
}

void TLabel3D::SetShowAccelChar(bool on) {
    show_accel_char_ = on;
    update();
}

QSize TLabel3D::sizeHint() const {
    const int flags = LabelTextFlags(alignment(), wordWrap(), show_accel_char_);
    // Wrapping uses the width that paintEvent leaves for the text: a label 101 wide wraps at 100.
    // The 10000 means "no limit".
    const int wrap_width = wordWrap() && width() > 1 ? width() - 1 : 10000;
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, wrap_width, 10000), flags, text());
    return bounds.size() + QSize(1, 1);
}

void TLabel3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!transparent_)
        p.fillRect(rect(), color_);
    const int flags = LabelTextFlags(alignment(), wordWrap(), show_accel_char_);
    // The rectangle gives up one pixel each way, so the shadow copy, shifted by (1, 1), still ends
    // inside the label.
    const QRect text_rect = rect().adjusted(0, 0, -1, -1);
    p.setFont(font());
    p.setPen(shadow_color_);
    p.drawText(text_rect.translated(1, 1), flags, text());
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::WindowText)
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(text_rect, flags, text());
}

void TLabel3D::mousePressEvent(QMouseEvent* event) {
    pressed_inside_ = event->button() == Qt::LeftButton;
}

void TLabel3D::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_inside_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before the handler runs, so a handler that throws leaves no press behind.
    pressed_inside_ = false;
    if (click && OnClick)
        OnClick(this);
}

void TLabel3D::mouseDoubleClickEvent(QMouseEvent* event) {
    // The release that ends a double click is no second click.
    pressed_inside_ = false;
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

} // namespace controls
