#include "app/program.h"

#include "app/piano.h"
#include "platform/windir.h"

#include <QApplication>

namespace app {

int RunMeridola(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERIDOLA"));

    TfrmPiano::Options options;
    options.program_dir = platform::ProgramDirectory();
    TfrmPiano window(std::move(options));
    if (window.StartFailed())
        return 1;
    window.show();
    return application.exec();
}

} // namespace app
