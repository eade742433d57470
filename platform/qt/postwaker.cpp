#include "platform/qt/postwaker.h"

#include "platform/windows/handles.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

void InstallQtPostWaker() {
    SetPostWaker([] {
        // Queued, also when the post comes from the loop's own thread: a driver posts from
        // inside a call, and the client's handler must run after that call has returned.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { DispatchPostedMessages(); }, Qt::QueuedConnection);
    });
}

void RemoveQtPostWaker() {
    SetPostWaker(nullptr);
}

} // namespace platform
