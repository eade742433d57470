/*
 * Launches the MIDI bridge program unless SYSTEM.INI turns it off, one already runs or its
 * executable is missing, and tells the caller which case applied.
 */
#include "programs/midibridge/startbridge.h"

#include "platform/windows/profile.h"
#include "platform/windows/programstart.h"
#include "platform/windows/windir.h"
#include "programs/midibridge/bridgestatus.h"

#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Only a value made up of zeros, spaces and tabs turns it off: "0" and "00" do, while "no" and
// "10" leave it on.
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
    // Two callers may both pass this check; midibridge takes a single-instance lock itself, so the
    // later one ends.
    if (MidiBridgeRunning(windir))
        return MidiBridgeStart::AlreadyRunning;
    std::string program = ProgramDirectory() + kMidiBridgeProgram;
    if (access(program.c_str(), X_OK) != 0)
        return MidiBridgeStart::Failed;
    return StartDetached({program, "--detach"}) ? MidiBridgeStart::Started
                                                : MidiBridgeStart::Failed;
}

} // namespace platform
