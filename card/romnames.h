#pragma once
// The instrument names of the card's sound ROM, as each synthesizer emulation maps it.
#include <cstdint>
#include <string_view>

namespace card {

enum class Emulation : std::uint16_t {
    GeneralMidi = 0,
    RolandGs = 1,
    Mt32 = 2,
    // The ROM's presets are switched off: every bank holds only what the user loaded into it.
    UserSynth = 3,
};
inline constexpr std::uint16_t kEmulationCount = 4;

// "General MIDI", "Roland GS", "MT 32", "User Synth"; empty for any other index.
std::string_view EmulationName(std::uint16_t index);

// The ROM's name for program 0..127 of bank `bank` (the bank-select value) under `emulation`;
// empty where the ROM has no instrument:
//  - General MIDI: the 128 General MIDI names in bank 0.
//  - Roland GS: the same in bank 0, and the GS variation tones in their banks (8, 16, 24, 32
//    for the melodic variations; 1 to 9 for the sound-effect variations at the end of the
//    map). A variation bank names only the programs it has a tone for.
//  - MT 32: the 128 preset timbres in bank 0.
//  - User Synth: nothing.
// Drum kits are not reachable through a bank-select value, so they are not named here.
std::string_view RomInstrumentName(Emulation emulation, std::uint16_t bank, std::uint16_t program);

// The ROM's drum kit that program 0..127 selects on the drum channel (10) under `emulation`:
// General MIDI has its one standard kit whatever the program; GS the kits at their programs
// (other programs play the standard kit, as GS falls back); MT 32 its rhythm set; User Synth
// nothing.
std::string_view RomDrumKitName(Emulation emulation, std::uint16_t program);

} // namespace card
