#include "platform/startmidibridge.h"

#include "platform/midibridge.h"
#include "platform/profile.h"
#include "platform/windir.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

bool AutoStartAllowed() {
    const std::string value = GetPrivateProfileString("MIDIBridge", "AutoStart", "1", "SYSTEM.INI");
    // A value that is not a number counts as on: a typo must not silence the ports.
    return value.empty() || value.find_first_not_of("0 \t") != std::string::npos;
}

} // namespace

MidiBridgeStart StartMidiBridge() {
    if (!AutoStartAllowed())
        return MidiBridgeStart::Disabled;
    const auto windir = WindowsDirectory();
    if (MidiBridgeRunning(windir))
        return MidiBridgeStart::AlreadyRunning;
    std::string program = ProgramDirectory() + kMidiBridgeProgram;
    if (access(program.c_str(), X_OK) != 0)
        return MidiBridgeStart::Failed;
    char* argv[] = {program.data(), nullptr};
    // Two forks: the bridge is no child of ours, so nobody has to reap it. Between fork and
    // exec only async-signal-safe calls.
    const pid_t child = fork();
    if (child < 0)
        return MidiBridgeStart::Failed;
    if (child == 0) {
        setsid();
        const pid_t bridge = fork();
        if (bridge != 0)
            _exit(bridge < 0 ? 1 : 0);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            if (null > 2)
                close(null);
        }
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? MidiBridgeStart::Started
                                                         : MidiBridgeStart::Failed;
}

} // namespace platform
