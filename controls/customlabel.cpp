/*
 * Holds the background and accelerator settings of a drawn label and turns mouse events into
 * clicks. Setters store a value and request a repaint. A press is remembered in pressed_inside_
 * until the release decides whether OnClick runs.
 */
#include "customlabel.h"

#include "labeltextflags.h"

#include <QMouseEvent>

namespace controls {

TCustomLabel::TCustomLabel(const QString& caption, bool transparent, QWidget* parent)
    : QLabel(caption, parent), transparent_(transparent) {
    color_ = palette().color(QPalette::Window);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TCustomLabel::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TCustomLabel::SetTransparent(bool on) {
    transparent_ = on;
    update();
}

void TCustomLabel::SetShowAccelChar(bool on) {
    show_accel_char_ = on;
    update();
}

int TCustomLabel::TextFlags() const {
    return LabelTextFlags(alignment(), wordWrap(), show_accel_char_);
}

void TCustomLabel::ClickPressed(const QMouseEvent& event) {
    // Pressing another button drops a left press still waiting for its release.
    pressed_inside_ = event.button() == Qt::LeftButton;
}

void TCustomLabel::ClickReleased(const QMouseEvent& event, bool inside) {
    const bool click = pressed_inside_ && event.button() == Qt::LeftButton && inside;
    pressed_inside_ = false;
    if (click && OnClick)
        OnClick(this);
}

void TCustomLabel::ClickDoubled(const QMouseEvent& event) {
    // With the press forgotten, the release that follows runs no OnClick.
    pressed_inside_ = false;
    if (event.button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

} // namespace controls
