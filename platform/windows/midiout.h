#pragma once
// The device list behind the MIDI output API: built on first use in a process from SYSTEM.INI
// [drivers] midi, midi1 ... midi9, and unloaded at exit.
#include <string_view>

namespace platform {

// True when `name` is the card's own synth device, as every program finds it: it contains
// "32" and "Sound Blaster" (case-sensitive, anywhere). Where several do, the last one counts.
bool IsCardMidiDeviceName(std::string_view name);

// Closes every open MIDI output handle (MODM_CLOSE), then unloads every MIDI driver; the next
// call of the MIDI output API loads them again from the current Windows directory. For
// programs that change the installed drivers, and for tests.
void UnloadMidiDrivers();

} // namespace platform
