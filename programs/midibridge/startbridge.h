#pragma once
// Starting the MIDI bridge beside a program that wants the card reachable from the MIDI ports.
namespace platform {

enum class MidiBridgeStart {
    Started,        // a bridge was started for this Windows directory
    AlreadyRunning, // one runs already
    Disabled,       // SYSTEM.INI [MIDIBridge] AutoStart=0
    Failed,         // the program is missing or could not be started
};

// Starts the bridge (the program dir's `midibridge`) detached, in a session of its own so it
// outlives the caller and its terminal's Ctrl+C, unless SYSTEM.INI [MIDIBridge] AutoStart is 0
// (missing: on) or one already runs for the Windows directory. Never waits for it.
MidiBridgeStart StartMidiBridge();

} // namespace platform
