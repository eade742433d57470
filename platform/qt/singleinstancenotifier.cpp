/*
 * Ties a SingleInstance's listening socket to the Qt event loop: a readable socket runs the
 * callback, which can use BringWindowForward.
 */
#include "platform/qt/singleinstancenotifier.h"

#include <QSocketNotifier>
#include <QWidget>

namespace platform {

SingleInstanceNotifier::SingleInstanceNotifier(SingleInstance& instance,
                                               std::function<void()> on_activate, QObject* parent)
    : QObject(parent), instance_(instance), on_activate_(std::move(on_activate)) {
    // The descriptor is read just once, so Acquire must come before this constructor.
    if (instance_.ListenFd() < 0)
        return;
    notifier_ = new QSocketNotifier(instance_.ListenFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // One take drains all waiting callers, so several requests may give one callback.
        if (instance_.TakeActivateRequest() && on_activate_)
            on_activate_();
    });
}

void BringWindowForward(QWidget* window) {
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
