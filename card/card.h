#pragma once
// The sound card as a program opens it. Opening gives the card's port bus, which the program
// hands to whatever reaches the card through ports (the access layer's CardPorts).
#include "platform/windows/ports.h"

#include <cstdint>
#include <string>

namespace card {

// The Sound Blaster's base port; the EMU8000 sits 0x400 above it.
inline constexpr std::uint16_t kBasePort = 0x220;

// The card of the current Windows directory, on the bus: valid for the rest of the process.
// A card that cannot be reached still answers, as an empty bus does (StateError says why).
platform::PortBus& Open();

// Why the card is not on the bus (its state could not be created, reserved or mapped, or its
// lock is held by a stopped or hung process); empty when it is.
std::string StateError();

// Power off and on: every register back to its power-on value, the counter from zero.
void PowerCycle();

} // namespace card
