/*
 * Fit has to succeed before painter() is used for drawing; it replaces the image only when its
 * pixel size changes, so earlier drawing otherwise stays.
 */
#include "view/widgetimage.h"

#include <QWidget>

namespace view {

bool WidgetImage::Fit(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    if (pixels.isEmpty())
        return false;
    if (image_.size() != pixels) {
        if (painter_.isActive())
            painter_.end();
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
    }
    if (!painter_.isActive())
        painter_.begin(&image_);
    return true;
}

void WidgetImage::CopyTo(QPainter& p, const QRect& r) const {
    const qreal ratio = image_.devicePixelRatio();
    // The source is in image pixels: at ratio 2, the point (10, 5) is read from (20, 10).
    p.drawImage(r.topLeft(), image_, QRectF(r.topLeft() * ratio, r.size() * ratio));
}

} // namespace view
