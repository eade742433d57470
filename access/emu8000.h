#pragma once
// The EMU8000's registers, its effects engine and the equalizer, by direct port access.
#include <array>
#include <cstdint>
#include <type_traits>

namespace awe {

inline constexpr std::uint16_t kDataPort1 = 0xA20; // data ports as addressed at the standard base
inline constexpr std::uint16_t kDataPort2 = 0xA22;
inline constexpr std::uint16_t kDefaultEmuBasePort = 0x620;

// Process-wide: MERIDOLA sets it from the Sound Blaster base port + 0x400; QUINTARO never does.
extern std::uint16_t EmuBasePort;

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

extern const std::array<RegisterAddress, 28> kReverbRegisters;
extern const std::array<RegisterAddress, 7> kChorusRegisters;
extern const std::array<const char*, kReverbTypes> kReverbTypeNames;
extern const std::array<const char*, kChorusTypes> kChorusTypeNames;
extern const std::array<ReverbParameterBlock, kReverbTypes> kReverbPresets;
extern const std::array<ChorusParameterBlock, kChorusTypes> kChorusPresets;

using InitArray = std::array<std::uint16_t, 128>;
extern const InitArray BaseInitArray;
extern const InitArray kEqInitArrayAtLoad;
// Keeps the last equalizer setting applied.
extern InitArray EqInitArray;

// The current custom blocks, zero at load.
extern ReverbParameterBlock CustomReverb;
extern ChorusParameterBlock CustomChorus;

void EmuWriteWord(std::uint16_t pointer, std::uint16_t data_port, std::uint16_t value);
void EmuWriteDword(std::uint16_t pointer, std::uint16_t data_port, std::uint32_t value);
std::uint16_t EmuReadWord(std::uint16_t pointer, std::uint16_t data_port);
// Both halves of a 32-bit register after one pointer write, low word first.
std::uint32_t EmuReadDword(std::uint16_t pointer, std::uint16_t data_port);
void EmuWaitSamples(std::uint16_t count);

// Types outside 0..7 and equalizer settings outside 0..11 write nothing.
void ApplyReverbPreset(int type);
void ApplyChorusPreset(int type);
void CopyReverbPreset(int type);
void CopyChorusPreset(int type);
void ApplyCustomReverb();
void ApplyCustomChorus();
void ApplyEmuEqualizer(int bass, int treble);
void ResetEffectsEngine();
void EmuSendInitArray(const InitArray& array, bool mark_odd);

// The pointer value and data port that entry `index` (0..127) of an init array is written to.
RegisterAddress InitArrayAddress(int index);

} // namespace awe
