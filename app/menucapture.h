#pragma once
// A popup menu takes the keyboard for its accelerator letters: the keyboard capture is off
// while one is open, and back to the check box once the last one closes.
#include <QObject>
#include <QPointer>
#include <QVector>

class QMenu;

namespace station {
struct AppContext;
}

namespace app {

class MenuCapture : public QObject {
    Q_OBJECT
public:
    explicit MenuCapture(station::AppContext& ctx, QObject* parent = nullptr)
        : QObject(parent), ctx_(ctx) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Closed(QMenu* menu);

    station::AppContext& ctx_;
    QVector<QPointer<QMenu>> open_;
    // Capture was on when the first menu opened (a menu inside a dialog leaves it off).
    bool was_capturing_ = false;
};

} // namespace app
