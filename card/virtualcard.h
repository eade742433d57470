#pragma once
// The Sound Blaster 16 / AWE32 on the I/O bus: the ports it decodes at base 0x220 (the EMU8000's
// data and pointer ports, the mixer's index and data ports), backed by a state record that every
// process shares. Ports it does not decode read 0xFF and swallow writes, as on an empty bus.
//
// The record lives in the Windows directory of the moment: when $WINDIR changes, the next access
// reaches the card of the new directory.
//
// Power-on (a new record, or `awe32ctl reset`) leaves the card as its driver's initialisation
// does: the effects engine reset with its initialisation array at load, the equalizer flat
// (bass 5, treble 5), chorus "Chorus 3" and reverb "Hall 2" (awe::kPowerOnChorusType and
// kPowerOnReverbType); the mixer at the SB16's reset values.
#include "card/card.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace card {

inline constexpr std::uint16_t kMixerIndexPort = kBasePort + 0x4;
inline constexpr std::uint16_t kMixerDataPort = kBasePort + 0x5;
// EMU8000 data ports 0 to 3 and its pointer port.
inline constexpr std::array<std::uint16_t, 4> kEmuDataPorts{kBasePort + 0x400, kBasePort + 0x800,
                                                            kBasePort + 0x802, kBasePort + 0xC00};
inline constexpr std::uint16_t kEmuPointerPort = kBasePort + 0xC02;
// The free-running sample counter: pointer 0x3B on data port 2, 44,100 counts a second.
inline constexpr std::uint16_t kSampleCounterPointer = 0x3B;
inline constexpr std::uint32_t kSampleRateHz = 44100;

inline constexpr char kStateFileName[] = "AWE32.CRD";
inline constexpr char kStateMagic[8] = {'A', 'W', 'E', '3', '2', 'C', 'R', 'D'};
inline constexpr std::uint32_t kStateLayoutVersion = 1;

// The mixer's 256 registers as the chip holds them after power-on or a mixer reset.
extern const std::array<std::uint8_t, 256> kMixerResetValues;

std::uint8_t In8(std::uint16_t port);
void Out8(std::uint16_t port, std::uint8_t value);
std::uint16_t In16(std::uint16_t port);
void Out16(std::uint16_t port, std::uint16_t value);

// Interrupts disabled: the record's process-shared lock. Disabling twice holds it once;
// enabling releases it (enabled, not restored).
void DisableInterrupts();
void EnableInterrupts();

// Why the virtual card's record cannot be reached (card::StateError for the virtual backend).
std::string VirtualStateError();

// The state file of the current Windows directory.
std::filesystem::path StatePath();

} // namespace card
