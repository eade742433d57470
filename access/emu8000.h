#pragma once
// The EMU8000's registers by direct port access, the effects engine's tables and the
// equalizer's encoding. Nothing here keeps state: the current custom blocks and the equalized
// initialisation array are an EffectsEngine's (access/effectsengine.h).
#include "access/cardports.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace awe {

inline constexpr std::uint16_t kDataPort1 = 0xA20; // data ports as addressed at the standard base
inline constexpr std::uint16_t kDataPort2 = 0xA22;

struct RegisterAddress {
    std::uint16_t pointer;
    std::uint16_t data_port; // 0xA20 or 0xA22
};

struct ReverbParameterBlock {
    std::array<std::uint16_t, 28> words{};
    friend bool operator==(const ReverbParameterBlock&, const ReverbParameterBlock&) = default;
};

struct ChorusParameterBlock {
    std::array<std::uint16_t, 3> words{};
    std::array<std::uint32_t, 4> dwords{};
    friend bool operator==(const ChorusParameterBlock&, const ChorusParameterBlock&) = default;
};
static_assert(std::is_trivially_copyable_v<ReverbParameterBlock>);
static_assert(std::is_trivially_copyable_v<ChorusParameterBlock>);

inline constexpr int kReverbTypes = 8;
inline constexpr int kChorusTypes = 8;
inline constexpr int kEqualizerSettings = 12;
// The equalizer setting with both shelves at 0 dB.
inline constexpr int kFlatEqualizer = 5;

// What a driver's initialisation leaves the effects engine playing: the reverb and chorus whose
// words the initialisation array at load holds (Hall 2 in its reverb registers, Chorus 3 in its
// chorus registers and the reset's modulation words), so that the engine's state after the
// reset and the types it is then given agree.
inline constexpr int kPowerOnReverbType = 4; // Hall 2
inline constexpr int kPowerOnChorusType = 2; // Chorus 3

extern const std::array<RegisterAddress, 28> kReverbRegisters;
extern const std::array<RegisterAddress, 7> kChorusRegisters;
extern const std::array<const char*, kReverbTypes> kReverbTypeNames;
extern const std::array<const char*, kChorusTypes> kChorusTypeNames;
extern const std::array<ReverbParameterBlock, kReverbTypes> kReverbPresets;
extern const std::array<ChorusParameterBlock, kChorusTypes> kChorusPresets;

using InitArray = std::array<std::uint16_t, 128>;
extern const InitArray BaseInitArray;
// The equalizer at bass 5, treble 5.
extern const InitArray kEqInitArrayAtLoad;

// The pointer value and data port that entry `index` (0..127) of an init array is written to.
RegisterAddress InitArrayAddress(int index);

// One word the equalizer puts into the initialisation array: its entry (0..127) and value.
struct EqualizerWord {
    int index;
    std::uint16_t value;
    friend bool operator==(const EqualizerWord&, const EqualizerWord&) = default;
};
// t0..t7, b0, b1 and the two sums of bass and treble.
using EqualizerWords = std::array<EqualizerWord, 12>;
// The words of a bass and treble setting (0..11; outside that, the nearest end). A pure
// function: no bus, no state.
EqualizerWords EncodeEqualizer(int bass, int treble);
// `array` with `words` put in.
InitArray WithEqualizer(InitArray array, const EqualizerWords& words);

void EmuWriteWord(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port,
                  std::uint16_t value);
void EmuWriteDword(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port,
                   std::uint32_t value);
std::uint16_t EmuReadWord(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port);
// Both halves of a 32-bit register after one pointer write, low word first.
std::uint32_t EmuReadDword(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port);
void EmuWaitSamples(const CardPorts& ports, std::uint16_t count);
void EmuSendInitArray(const CardPorts& ports, const InitArray& array, bool mark_odd);

// A block written to its registers, in table order.
void WriteReverbBlock(const CardPorts& ports, const ReverbParameterBlock& block);
void WriteChorusBlock(const CardPorts& ports, const ChorusParameterBlock& block);

} // namespace awe
