#pragma once
// MIXER.DAT: the mixer presets between runs, 24-byte records without a header, in list order.
#include "mixer/mixerobj.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace mixer {

inline constexpr const char* kMixerDat = "MIXER.DAT";
inline constexpr std::size_t kMixerNameBytes = 15;

#pragma pack(push, 1)
struct MixerRecord {
    std::uint8_t name_length; // 0..15
    std::array<char, kMixerNameBytes> name;
    std::array<std::uint8_t, kMixerValueCount> values;
};
#pragma pack(pop)
static_assert(sizeof(MixerRecord) == 24);
static_assert(std::is_trivially_copyable_v<MixerRecord>);

struct NamedPreset {
    QString name;
    MixerObj preset;
    friend bool operator==(const NamedPreset&, const NamedPreset&) = default;
};

// The presets a file's bytes hold. A trailing part shorter than a record is ignored, a name
// length above 15 is taken as 15, and values out of range are brought into it (Sanitized).
std::vector<NamedPreset> ParseMixerPresets(std::span<const std::uint8_t> bytes);
// The file's bytes: each name cut to its first 15 bytes, unused name bytes zero.
std::vector<std::uint8_t> SerializeMixerPresets(const std::vector<NamedPreset>& presets);

enum class MixerFileState {
    Read,       // the file was there and has been read
    Created,    // there was none: an empty one has been made
    Unreadable, // it is there but cannot be read; it must not be replaced by an empty list
};

struct LoadedPresets {
    MixerFileState state = MixerFileState::Read;
    std::vector<NamedPreset> presets;
};

LoadedPresets ReadMixerFile(const std::filesystem::path& path);
// Replaces the file as a whole; false when it could not be written (the old file then stays).
bool WriteMixerFile(const std::filesystem::path& path, const std::vector<NamedPreset>& presets);

} // namespace mixer
