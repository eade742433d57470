#pragma once
// Calls `on_activate` from the Qt event loop whenever a later instance of the program asks
// this one to come forward.
#include "platform/windows/singleinstance.h"

#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

namespace platform {

class SingleInstanceNotifier : public QObject {
    Q_OBJECT
public:
    SingleInstanceNotifier(SingleInstance& instance, std::function<void()> on_activate,
                           QObject* parent = nullptr);

private:
    SingleInstance& instance_;
    std::function<void()> on_activate_;
    QSocketNotifier* notifier_ = nullptr;
};

// What a main window does for an activate request: shows itself again if minimised, comes to
// the front and takes the focus.
void BringWindowForward(QWidget* window);

} // namespace platform
