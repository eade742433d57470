/*
 * Reads the preset list of a bank file by hopping over three chunk sizes, each of which helps
 * locate the next. Failing to reach the first size gives no result; damage after that gives a list
 * with the file size and the presets read so far. PresetLine then formats one preset for display.
 */
#include "banks/sbkpresets.h"

#include <array>

namespace banks {

namespace {

std::optional<std::uint32_t> ReadU32(std::istream& file) {
    std::array<unsigned char, 4> b{};
    if (!file.read(reinterpret_cast<char*>(b.data()), b.size()))
        return std::nullopt;
    // The top byte is made unsigned before its shift, since 0x80 shifted by 24 does not fit a
    // signed int.
    return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
           (static_cast<std::uint32_t>(b[3]) << 24);
}

bool SeekTo(std::istream& file, std::uint64_t offset, std::uint64_t file_bytes) {
    // Sizes from a damaged file may point anywhere: never seek past the end.
    if (offset > file_bytes)
        return false;
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file);
}

} // namespace

std::optional<SbkPresetList> ReadSbkPresets(std::istream& file) {
    SbkPresetList list;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file || end < 0)
        return std::nullopt;
    list.file_bytes = static_cast<std::uint64_t>(end);
    if (!SeekTo(file, kFirstListSizeOffset, list.file_bytes))
        return std::nullopt;

    // The offsets are 64-bit: sizes near 4 GB from a damaged file cannot wrap around.
    const auto s1 = ReadU32(file);
    // With s1 = 100 and s2 = 1000 the second size is at 124, the third at 1144 and the first
    // record at 1148.
    if (!s1 || !SeekTo(file, 24 + std::uint64_t{*s1}, list.file_bytes))
        return list;
    const auto s2 = ReadU32(file);
    if (!s2 || !SeekTo(file, 44 + std::uint64_t{*s1} + *s2, list.file_bytes))
        return list;
    const auto s3 = ReadU32(file);
    if (!s3)
        return list;
    const std::uint64_t records = *s3 / kPresetRecordBytes;
    // Keeps the unsigned subtraction below from wrapping when there is no whole record.
    if (records < 1)
        return list;
    const std::uint64_t count = records - 1; // the terminal record is not listed
    const std::uint64_t first = 48 + std::uint64_t{*s1} + *s2;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = first + i * kPresetRecordBytes;
        // The chunk size may promise more records than the file holds; those already read are
        // kept.
        if (at + kPresetBytesRead > list.file_bytes)
            break;
        std::array<char, kPresetBytesRead> record{};
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(record.data(), record.size()))
            break;
        SbkPreset preset;
        std::size_t length = 0;
        // A name that fills its field has no terminating zero, so the field width ends it too.
        while (length < kPresetNameBytes && record[length] != '\0')
            ++length;
        preset.name.assign(record.data(), length);
        // Low byte first; the unsigned casts stop bytes above 127 from sign-extending into the
        // other half.
        const auto u16 = [&](std::size_t offset) {
            return static_cast<std::uint16_t>(
                static_cast<unsigned char>(record[offset]) |
                (static_cast<unsigned char>(record[offset + 1]) << 8));
        };
        preset.preset = u16(20);
        preset.bank = u16(22);
        list.presets.push_back(std::move(preset));
    }
    return list;
}

// Bank 1, preset 5, name "Piano" gives "001  005: Piano"; numbers of more than three digits stay
// whole.
std::string PresetLine(const SbkPreset& preset) {
    auto padded = [](unsigned value) {
        std::string digits = std::to_string(value);
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
        return digits;
    };
    return padded(preset.bank) + "  " + padded(preset.preset) + ": " + preset.name;
}

} // namespace banks
