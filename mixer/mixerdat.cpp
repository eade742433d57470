#include "mixer/mixerdat.h"

#include "platform/qt/windowstext.h"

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
    const std::size_t count = bytes.size() / sizeof(MixerRecord);
    presets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MixerRecord record;
        std::memcpy(&record, bytes.data() + i * sizeof(MixerRecord), sizeof(MixerRecord));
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
        MixerRecord record{};
        const std::string name =
            platform::ToWindowsText(p.name.left(static_cast<qsizetype>(kMixerNameBytes)));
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
    if (!fs::exists(path, ec) && !ec) {
        std::ofstream create(path, std::ios::binary);
        return {MixerFileState::Created, {}};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !fs::is_regular_file(path, ec))
        return {MixerFileState::Unreadable, {}};
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad())
        return {MixerFileState::Unreadable, {}};
    return {MixerFileState::Read, ParseMixerPresets(bytes)};
}

bool WriteMixerFile(const fs::path& path, const std::vector<NamedPreset>& presets) {
    // Written beside it and renamed over it, so that a failed write never leaves a cut file.
    const fs::path temp = fs::path(path).concat(".tmp");
    const std::vector<std::uint8_t> bytes = SerializeMixerPresets(presets);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace mixer
