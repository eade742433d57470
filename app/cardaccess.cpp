/*
 * Forwards each call to the access layer, whose headers are included here and not in cardaccess.h,
 * so its namespace stays out of the callers' units.
 */
#include "app/cardaccess.h"

#include "access/awemanager.h"
#include "access/emu8000.h"

namespace app::card {

bool AweOpen() {
    return awe::AweOpen();
}
void AweClose() {
    awe::AweClose();
}
void AweGetDramInfo(std::int32_t& total, std::int32_t& free) {
    awe::AweGetDramInfo(total, free);
}
MidiOutput::ManagerSender AweMidiSender() {
    return &awe::AweSendMidi;
}

std::uint16_t EmuBasePort() {
    return awe::EmuBasePort;
}
void SetEmuBasePort(std::uint16_t port) {
    awe::EmuBasePort = port;
}

} // namespace app::card
