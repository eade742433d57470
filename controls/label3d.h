#pragma once
// TLabel3D, a label whose text has a one-pixel shadow down and to the right.
#include "events.h"

#include <QColor>
#include <QLabel>

namespace controls {

class TLabel3D : public QLabel {
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);
    explicit TLabel3D(const QString& caption, QWidget* parent = nullptr);

    // Colour of the shadow copy; the button highlight colour by default.
    QColor ShadowColor() const { return shadow_color_; }
    void SetShadowColor(const QColor& color);
    // Background, drawn unless Transparent.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    // "&" marks the next character as the accelerator instead of showing itself.
    bool ShowAccelChar() const { return show_accel_char_; }
    void SetShowAccelChar(bool on);

    // The text's size plus one pixel each way for the shadow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor shadow_color_;
    QColor color_;
    bool transparent_ = false;
    bool show_accel_char_ = true;
    bool pressed_inside_ = false;
};

} // namespace controls
