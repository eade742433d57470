#include "app/program.h"

#include "app/piano.h"
#include "platform/singleinstance.h"
#include "platform/windir.h"

#include <QApplication>
#include <QSocketNotifier>

namespace app {

void ActivatePreviousInstanceWindow(QWidget& window) {
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.raise();
    }
    window.activateWindow();
}

int RunMeridola(int argc, char** argv) {
    // A second copy asks the first to come forward and ends before it opens a window or
    // any of the program's files.
    platform::SingleInstance instance("MERIDOLA");
    if (!instance.Acquire())
        return 0;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERIDOLA"));

    TfrmPiano::Options options;
    options.program_dir = platform::ProgramDirectory();
    TfrmPiano window(std::move(options));
    if (window.StartFailed())
        return 1;

    QSocketNotifier calls(instance.ListenFd(), QSocketNotifier::Read);
    QObject::connect(&calls, &QSocketNotifier::activated, &window, [&] {
        if (instance.TakeActivateRequest())
            ActivatePreviousInstanceWindow(window);
    });

    window.show();
    return application.exec();
}

} // namespace app
