#pragma once
// The application object of a program with a window, and the boundary of every handler: an
// exception that leaves a handler (of a click, a key, a timer, a custom control's event) ends
// that handler only. Its text is shown in an error box and the program goes on.
#include <QApplication>

namespace platform {

class GuardedApplication : public QApplication {
public:
    // Every window in the window font and style.
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

inline constexpr const char* kUnexpectedError = "Unexpected error !";

// The error box for an exception that reached the boundary; an empty text shows
// kUnexpectedError.
void ReportHandlerError(const char* what);

} // namespace platform
