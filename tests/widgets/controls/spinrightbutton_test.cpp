// The right button on a spin edit's button, pressed as the window system delivers it: the press
// also brings a context menu request, which must not reach the edit's menu.
#include "controls/newspin.h"
#include "controlstest.h"

#include <QMenu>
#include <QTimer>
#include <QWindow>

using controls::TSpinEd;
using controlstest::ControlsTest;
using controlstest::Counter;

namespace {

class SpinRightButton : public ControlsTest {
protected:
    // Mouse events through the top-level window, as the window system sends them.
    QPoint InWindow(QWidget* w, QPoint at) { return w->mapTo(window(), at); }
    void Press(QWidget* w, QPoint at) {
        QTest::mousePress(window()->windowHandle(), Qt::RightButton, {}, InWindow(w, at));
    }
    void Move(QWidget* w, QPoint at) {
        QTest::mouseMove(window()->windowHandle(), InWindow(w, at));
    }
    void Release(QWidget* w, QPoint at) {
        QTest::mouseRelease(window()->windowHandle(), Qt::RightButton, {}, InWindow(w, at));
    }
    // Closes any popup that opens, and remembers that one did.
    void WatchForPopups() {
        auto* watch = new QTimer(window());
        QObject::connect(watch, &QTimer::timeout, window(), [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup_seen_ = true;
                popup->close();
            }
        });
        watch->start(20);
    }
    bool popup_seen_ = false;
};

TEST_F(SpinRightButton, TheSpeedDragChangesTheValueAndOpensNoMenu) {
    ShowWindow();
    auto* e = new TSpinEd(window()); // as "value:" of the effects page
    e->SetHexNumber(true);
    e->SetMaxLength(4);
    e->SetMinValue(0);
    e->SetMaxValue(65535);
    e->move(20, 20);
    e->show();
    Counter changes;
    e->OnValueChange = changes.Handler();
    WatchForPopups();
    controls::TSpinBtn* button = e->Button();
    const QPoint middle(7, button->height() / 2);

    Press(button, middle);
    ASSERT_TRUE(button->SpeedMode());
    Move(button, middle - QPoint(0, 60)); // upwards: the value rises
    QTRY_VERIFY_WITH_TIMEOUT(e->Value() > 0, 5000);
    EXPECT_EQ(changes.calls, 0);
    Release(button, middle - QPoint(0, 60));

    EXPECT_FALSE(button->SpeedMode());
    EXPECT_EQ(changes.calls, 1);
    QTest::qWait(60);
    EXPECT_FALSE(popup_seen_);
}

TEST_F(SpinRightButton, TheEditKeepsItsMenuOutsideTheButton) {
    ShowWindow();
    auto* e = new TSpinEd(window());
    e->move(20, 20);
    e->show();
    WatchForPopups();
    Press(e, QPoint(10, e->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(popup_seen_, 2000);
    Release(e, QPoint(10, e->height() / 2));
}

} // namespace
