// awe32view: the AWE32 card seen live from its own records: what every channel plays, the
// keys held, the engine's voices and level, the card's memory, banks and effects, and a
// recorder of what the card receives. A keyboard plays the card's synth.
#include "platform/program/commandline.h"
#include "platform/qt/guardedapplication.h"
#include "view/viewwindow.h"

#include <string>

namespace {

constexpr const char kUsage[] = R"(Usage: awe32view [-d DEVICE]
The AWE32 card of the Windows directory ($WINDIR), live: sixteen channel
strips, a keyboard that plays the card, the engine's state, voices and output
level, sound memory and user banks, reverb, chorus and equalizer, and a
recorder of everything the card receives.

Options:
  -d DEVICE    play the keyboard to the MIDI output device DEVICE (its exact
               name) instead of the card's synth
  -h, --help   show this help
  --version    show the version
)";

} // namespace

int main(int argc, char** argv) {
    std::string device;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (const auto code = platform::StandardOption(word, "awe32view", kUsage))
            return *code;
        if (word == "-d" && i + 1 < argc)
            device = argv[++i];
        else if (word != "-platform" && word != "-display" && word.rfind("-", 0) == 0)
            return platform::BadCommandLine("awe32view", "unknown option '" + word + "'");
    }
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("awe32view"));
    QApplication::setDesktopFileName(QStringLiteral("org.meridola.Awe32View"));
    view::ViewWindow window(device);
    window.resize(window.sizeHint().expandedTo(QSize(1240, 720)));
    window.show();
    return app.exec();
}
