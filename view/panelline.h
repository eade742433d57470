#pragma once
// A line of the card panel that changes a few times a second: it paints its text itself, over
// the colour of the box behind it, so a new text repaints neither the box nor the panel's
// layout. Its width is that of the widest text it is made for, or has shown since.
#include <QColor>
#include <QStaticText>
#include <QString>
#include <QWidget>

namespace view {

class PanelLine : public QWidget {
    Q_OBJECT
public:
    // `widest`: the longest text it is expected to show, for its size.
    PanelLine(const QString& widest, QWidget* parent = nullptr);
    void SetText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void TakeBackground();

    QString widest_;
    QString text_;
    QStaticText shown_;
    QColor background_;
};

} // namespace view
