/*
 * Checks the arguments for a standard option and exits with its code, otherwise runs the window
 * program.
 */
#include "app/program.h"
#include "platform/program/commandline.h"
#include "platform/program/settingsdir.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before anything opens a display or a file, so they work anywhere.
    for (int i = 1; i < argc; ++i) {
        // Adjacent literals merge before the + applies, so each + has the run-time directory
        // string on one side.
        const std::string usage =
            "Usage: meridola [--help] [--version] [Qt options]\n"
            "A control station for the Sound Blaster AWE32: a two-manual piano, the\n"
            "card's instruments, effects, mixer and user banks.\n"
            "MERIDOLA.INI, MIXER.DAT, REVERB.DAT and CHORUS.DAT live beside the\n"
            "program when its folder holds MERIDOLA.INI and is writable, otherwise in\n" +
            platform::UserSettingsDirectory().string() +
            "/.\nSBWIN.INI, SYSTEM.INI and CONTROL.INI live in the Windows directory\n"
            "($WINDIR). See meridola(1).\n";
        // The first argument that yields a code ends the program; an empty result moves on to the
        // next.
        if (const auto code = platform::StandardOption(argv[i], "meridola", usage))
            return *code;
    }
    return app::RunMeridola(argc, argv);
}
