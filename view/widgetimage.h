#pragma once
// The image a widget is drawn into where its state changed, with one painter kept open on it
// (opening one at each change allocates its state); a paint only copies from it.
#include <QImage>
#include <QPainter>

class QWidget;

namespace view {

class WidgetImage {
public:
    // At the widget's size and pixel ratio, made anew when either changed; false while the
    // widget has no size.
    bool Fit(const QWidget& widget);
    bool ready() const { return painter_.isActive(); }
    QPainter& painter() { return painter_; }
    // The rectangle `r` of the widget, from the image.
    void CopyTo(QPainter& p, const QRect& r) const;

private:
    QImage image_;
    QPainter painter_; // on image_, ended before it goes
};

} // namespace view
