#include "app/cardaccess.h"

#include "access/awemanager.h"
#include "access/emu8000.h"

namespace app::card {

bool AweOpen() {
    return access::AweOpen();
}
void AweClose() {
    access::AweClose();
}
void AweGetDramInfo(std::int32_t& total, std::int32_t& free) {
    access::AweGetDramInfo(total, free);
}
MidiOutput::ManagerSender AweMidiSender() {
    return &access::AweSendMidi;
}

std::uint16_t EmuBasePort() {
    return access::EmuBasePort;
}
void SetEmuBasePort(std::uint16_t port) {
    access::EmuBasePort = port;
}

} // namespace app::card
