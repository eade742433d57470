#pragma once
// The sound card as a program opens it. Opening gives the card's port bus, which the program
// hands to whatever reaches the card through ports (the access layer's CardPorts).
#include "platform/windows/ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace card {

// The Sound Blaster's base port; the EMU8000 sits 0x400 above it.
inline constexpr std::uint16_t kBasePort = 0x220;

// The card of the current Windows directory, on the bus: valid for the rest of the process.
// A card that cannot be reached still answers, as an empty bus does (StateError says why).
platform::PortBus& Open();

// Why the card is not on the bus (its state could not be created, reserved or mapped, or its
// lock is held by a stopped or hung process); empty when it is.
std::string StateError();

// Which backend runs the card (AWE32HW.INI [Card], card/backend.h) and why the other was not
// taken; for a real card, the mixer chip's controls its ALSA driver does not expose.
struct BackendStatus {
    std::string backend; // "virtual" or "alsa"
    std::string device;  // the ALSA card ("hw:0"), empty for the virtual card
    std::string reason;
    std::vector<std::string> unexposed;
};
BackendStatus ReadBackendStatus();

// Power off and on: every register back to its power-on value, the counter from zero.
void PowerCycle();

// What a register holds, read without touching the pointer register or the lock: how the card's
// sound engine follows the effects engine and the mixer. `data_port` is one of the EMU8000's
// data ports at the card's base (0x620, 0xA20, 0xA22, 0xE20); another reads 0xFFFF. A card
// that cannot be reached reads as after power-on.
std::uint16_t PeekEmuRegister(std::uint16_t pointer, std::uint16_t data_port);
std::uint8_t PeekMixerRegister(std::uint8_t reg);

// The same reads, on the card found once when it is made (no look at $WINDIR per read), with
// the card's change count: it moves with every write through the card's bus and every power
// cycle, so a follower reads the registers again only when it moved. Registers read after a
// count see at least the writes it counted.
class RegisterPeek {
public:
    RegisterPeek();
    std::uint32_t Changes() const;
    std::uint16_t Emu(std::uint16_t pointer, std::uint16_t data_port) const;
    std::uint8_t Mixer(std::uint8_t reg) const;

private:
    const void* state_; // the card's record; null for a card that cannot be reached
};

} // namespace card
