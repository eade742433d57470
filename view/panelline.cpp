/*
 * A new text is laid out once in SetText and then only drawn in paintEvent, over one flat colour.
 * That colour is sampled from the parent when the line is shown, and again when the palette or
 * style changes while it is visible, so a repaint need not draw the parent.
 */
#include "view/panelline.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace view {

PanelLine::PanelLine(const QString& widest, QWidget* parent) : QWidget(parent), widest_(widest) {
    // Qt then paints nothing behind this widget, so paintEvent has to fill the whole exposed
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    shown_.setTextFormat(Qt::PlainText);
    background_ = palette().color(QPalette::Window);
}

QSize PanelLine::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(widest_), fm.height()};
}

void PanelLine::SetText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    shown_.setText(text_);
    shown_.prepare(QTransform(), font());
    // Wider than it was made for: the one time the panel is laid out anew.
    if (shown_.size().width() > sizeHint().width()) {
        // A shorter text later does not take this back, so the layout does not shrink and grow
        // with each change.
        widest_ = text_;
        updateGeometry();
    }
    update();
}

void PanelLine::TakeBackground() {
    // The box paints a plain colour where a line lies: that pixel of it, without its children.
    QWidget* box = parentWidget();
    if (!box)
        return;
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(palette().color(QPalette::Window));
    const QPoint at = geometry().center();
    // Leaving out DrawChildren keeps this line out of its own sample. If the box paints nothing,
    // the palette colour filled in above stays.
    box->render(&pixel, QPoint(), QRegion(at.x(), at.y(), 1, 1), QWidget::DrawWindowBackground);
    background_ = pixel.pixelColor(0, 0);
}

void PanelLine::showEvent(QShowEvent* event) {
    TakeBackground();
    QWidget::showEvent(event);
}

void PanelLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        shown_.prepare(QTransform(), font());
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        isVisible())
        TakeBackground();
    QWidget::changeEvent(event);
}

void PanelLine::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), background_);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawStaticText(QPointF(0, (height() - shown_.size().height()) / 2), shown_);
}

} // namespace view
