#pragma once
// The preset list of a SoundFont bank file as the bank information dialog reads it: only the
// chunk sizes of the standard layout are followed (RIFF header and form type, the information
// list, the sample-data list, then the preset-data list with the preset headers first); chunk
// identifiers are not examined.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace banks {

inline constexpr std::uint64_t kFirstListSizeOffset = 16;
inline constexpr std::uint64_t kPresetRecordBytes = 38;
inline constexpr std::uint64_t kPresetNameBytes = 20;
inline constexpr std::uint64_t kPresetBytesRead = 24; // name, preset number, bank number

struct SbkPreset {
    std::string name; // up to the first zero byte, at most 20 bytes
    std::uint16_t preset = 0;
    std::uint16_t bank = 0;
};

struct SbkPresetList {
    std::uint64_t file_bytes = 0;
    // Presets in file order, the terminal record left out. A file cut short lists the whole
    // records before its end.
    std::vector<SbkPreset> presets;
};

// Nothing when the file's size cannot be taken or it does not reach the first list's size.
std::optional<SbkPresetList> ReadSbkPresets(std::istream& file);

// "000  005: Piano": bank and preset in at least three digits, two blanks between them.
std::string PresetLine(const SbkPreset& preset);

} // namespace banks
