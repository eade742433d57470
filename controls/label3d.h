#pragma once
// TLabel3D, a label whose text has a one-pixel shadow down and to the right.
#include "customlabel.h"

#include <QColor>

namespace controls {

class TLabel3D : public TCustomLabel {
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);
    explicit TLabel3D(const QString& caption, QWidget* parent = nullptr);

    // Colour of the shadow copy; the button highlight colour by default.
    QColor ShadowColor() const { return shadow_color_; }
    void SetShadowColor(const QColor& color);

    // The text's size plus one pixel each way for the shadow.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor shadow_color_;
};

} // namespace controls
