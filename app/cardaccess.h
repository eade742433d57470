#pragma once
// The access layer's calls that the window makes, from a unit free of Qt: every Qt header
// brings in <unistd.h>, whose access() collides with the access layer's namespace.
#include "app/midiout.h"

#include <cstdint>

namespace app::card {

bool AweOpen();
void AweClose();
void AweGetDramInfo(std::int32_t& total, std::int32_t& free);
// The manager route of the MIDI output: message 401 of the manager library.
MidiOutput::ManagerSender AweMidiSender();

std::uint16_t EmuBasePort();
void SetEmuBasePort(std::uint16_t port);

} // namespace app::card
