#include "app/program.h"

#include "app/piano.h"
#include "platform/program/settingsdir.h"
#include "platform/qt/guardedapplication.h"
#include "platform/qt/postwaker.h"
#include "platform/qt/qtuserservices.h"
#include "platform/qt/singleinstancenotifier.h"
#include "platform/windows/singleinstance.h"
#include "platform/windows/windir.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// A termination request (logout, kill) closes the window as the user would, so the settings
// are stored; the handler only wakes the event loop.
int termination_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto ignored = write(termination_pipe[1], &byte, 1);
}

} // namespace

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("MERIDOLA"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MERIDOLA_APP_ID));
    // Every size the package puts into the icon theme, so that each place picks a sharp one.
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons/meridola"), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    QApplication::setWindowIcon(icon);
}

int RunMeridola(int argc, char** argv) {
    // A second copy asks the first to come forward and ends before it opens a window or
    // any of the program's files.
    platform::SingleInstance instance("MERIDOLA");
    if (!instance.Acquire())
        return 0;

    platform::GuardedApplication application(argc, argv);
    SetApplicationIdentity();
    platform::QtUserServices user_services;
    platform::SetUserServices(&user_services);
    platform::InstallQtPostWaker();

    int status = 1;
    {
        TfrmPiano::Options options;
        options.program_dir = platform::SettingsDirectory();
        options.start_midi_bridge = true;
        TfrmPiano window(std::move(options));
        if (!window.StartFailed()) {
            platform::SingleInstanceNotifier calls(
                instance, [&window] { platform::BringWindowForward(&window); });

            std::unique_ptr<QSocketNotifier> termination;
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termination_pipe) == 0) {
                termination =
                    std::make_unique<QSocketNotifier>(termination_pipe[0], QSocketNotifier::Read);
                QObject::connect(termination.get(), &QSocketNotifier::activated, &window,
                                 [&window] { window.close(); });
                std::signal(SIGTERM, OnTerminationSignal);
                std::signal(SIGINT, OnTerminationSignal);
                std::signal(SIGHUP, OnTerminationSignal);
            }
            window.show();
            status = application.exec();
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        }
    }
    platform::RemoveQtPostWaker();
    platform::SetUserServices(nullptr);
    return status;
}

} // namespace app
