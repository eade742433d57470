#include "platform/qt/guardedapplication.h"

#include "platform/qt/windowfont.h"
#include "platform/qt/windowstyle.h"
#include "platform/windows/userservices.h"

#include <exception>

namespace platform {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    UseWindowFont();
    UseWindowStyle();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportHandlerError(error.what());
    } catch (...) {
        ReportHandlerError(nullptr);
    }
    // The event is taken as handled: nothing else acts on it after its handler failed.
    return true;
}

void ReportHandlerError(const char* what) {
    ShowMessage(MsgType::Error, what != nullptr && *what != '\0' ? what : kUnexpectedError, mbOK);
}

} // namespace platform
