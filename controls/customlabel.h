#pragma once
// TCustomLabel, what the drawn labels (TLabel3D, TLabelEffect) share: a background colour
// unless transparent, the "&" accelerator rule, and clicks that count only when the left
// button is pressed and released inside.
#include "events.h"

#include <QColor>
#include <QLabel>

class QMouseEvent;

namespace controls {

class TCustomLabel : public QLabel {
    Q_OBJECT
public:
    // Background, drawn unless Transparent.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    // "&" marks the next character as the accelerator instead of showing itself.
    bool ShowAccelChar() const { return show_accel_char_; }
    void SetShowAccelChar(bool on);

    QSize minimumSizeHint() const override { return sizeHint(); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    TCustomLabel(const QString& caption, bool transparent, QWidget* parent);

    // The text's drawing flags for the alignment, word wrap and accelerator rule.
    int TextFlags() const;
    // The click's start, its end (runs OnClick when released inside) and a double click
    // (runs OnDblClick; its release is no second click).
    void ClickPressed(const QMouseEvent& event);
    void ClickReleased(const QMouseEvent& event, bool inside);
    void ClickDoubled(const QMouseEvent& event);

private:
    QColor color_;
    bool transparent_;
    bool show_accel_char_ = true;
    bool pressed_inside_ = false;
};

} // namespace controls
