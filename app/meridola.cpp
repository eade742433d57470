/*
 * Answers --version and --help on the console with status 0, and otherwise passes the whole
 * command line to RunMeridola, whose result becomes the exit status.
 */
#include "app/program.h"
#include "platform/settingsdir.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before anything opens a display or a file, so they work anywhere.
    for (int i = 1; i < argc; ++i) {
        // Each argument is tested, so either option also works after Qt options; with both given,
        // the one that comes first is answered.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("meridola %s\n", platform::ProgramVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: meridola [--help] [--version] [Qt options]\n"
                        "A control station for the Sound Blaster AWE32: a two-manual piano, the\n"
                        "card's instruments, effects, mixer and user banks.\n"
                        "MERIDOLA.INI, MIXER.DAT, REVERB.DAT and CHORUS.DAT live beside the\n"
                        "program when its folder holds MERIDOLA.INI and is writable, otherwise in\n"
                        "%s/. SBWIN.INI, SYSTEM.INI and CONTROL.INI live in the\n"
                        "Windows directory ($WINDIR). See meridola(1).\n",
                        platform::UserSettingsDirectory().c_str());
            return 0;
        }
    }
    // An unknown option is no error here: the arguments go on unchanged.
    return app::RunMeridola(argc, argv);
}
