/*
 * Turns the preset list into fixed-size byte records and back, and moves those bytes to and from
 * disk. Reading goes through ParseMixerPresets, which repairs lengths and values on the way in;
 * writing goes through SerializeMixerPresets, which takes the values as they are. The state
 * returned with a read tells the caller whether the file may be replaced later.
 */
#include "mixer/mixerdat.h"

#include "platform/qt/windowstext.h"
#include "platform/windows/atomicfile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace mixer {

namespace fs = std::filesystem;

std::vector<NamedPreset> ParseMixerPresets(std::span<const std::uint8_t> bytes) {
    std::vector<NamedPreset> presets;
    // The division rounds down: 50 bytes give 2 records, and the last 2 bytes are left unread.
    const std::size_t count = bytes.size() / sizeof(MixerRecord);
    presets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MixerRecord record;
        // Copied into a local record, because the byte buffer holds no MixerRecord objects to
        // point at.
        std::memcpy(&record, bytes.data() + i * sizeof(MixerRecord), sizeof(MixerRecord));
        // The stored length byte can be as high as 255; the limit keeps the view inside the name
        // array.
        const std::size_t length = std::min<std::size_t>(record.name_length, kMixerNameBytes);
        MixerObj preset;
        preset.values = record.values;
        presets.push_back({platform::FromWindowsText(std::string_view(record.name.data(), length)),
                           Sanitized(preset)});
    }
    return presets;
}

std::vector<std::uint8_t> SerializeMixerPresets(const std::vector<NamedPreset>& presets) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(presets.size() * sizeof(MixerRecord));
    for (const NamedPreset& p : presets) {
        // The braces zero the record, so a short name leaves no stray bytes behind it.
        MixerRecord record{};
        const std::string name =
            platform::ToWindowsText(p.name.left(static_cast<qsizetype>(kMixerNameBytes)));
        // The cut above counts UTF-16 units, this one counts converted bytes, so the copy fits
        // whatever the conversion yields.
        const std::size_t length = std::min(name.size(), kMixerNameBytes);
        record.name_length = static_cast<std::uint8_t>(length);
        std::copy_n(name.data(), length, record.name.data());
        record.values = p.preset.values;
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&record);
        bytes.insert(bytes.end(), raw, raw + sizeof(MixerRecord));
    }
    return bytes;
}

LoadedPresets ReadMixerFile(const fs::path& path) {
    std::error_code ec;
    // Only a definite "not there" creates a file; an error from the query falls through to the
    // checks below.
    if (!fs::exists(path, ec) && !ec) {
        std::ofstream create(path, std::ios::binary);
        return {MixerFileState::Created, {}};
    }
    // Checked before the open: a FIFO in its place would block it.
    if (!platform::IsRegularFile(path))
        return {MixerFileState::Unreadable, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {MixerFileState::Unreadable, {}};
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad())
        return {MixerFileState::Unreadable, {}};
    return {MixerFileState::Read, ParseMixerPresets(bytes)};
}

bool WriteMixerFile(const fs::path& path, const std::vector<NamedPreset>& presets) {
    // A temporary of its own beside it, flushed and renamed over it: never a cut file, and two
    // programs saving at once do not write into one temporary.
    return platform::ReplaceFileContents(path, SerializeMixerPresets(presets));
}

} // namespace mixer
