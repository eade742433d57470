// Any bytes as MIXER.DAT, read from a file as MERIDOLA reads it: whole records only, names cut
// to their field, every value within its control's range, and what is read saves and reads back
// as many presets with the same values.
#include "mixer/mixerdat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The fuzzer's folders go when it ends (libFuzzer ends with exit()).
void RemoveAtExit(const std::filesystem::path& dir) {
    static std::vector<std::filesystem::path> dirs;
    if (dirs.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& d : dirs)
                std::filesystem::remove_all(d, ec);
        });
    dirs.push_back(dir);
}

const std::filesystem::path& File() {
    static const std::filesystem::path path = [] {
        char dir[] = "/tmp/fuzz-mixerdat-XXXXXX";
        if (mkdtemp(dir) == nullptr)
            std::abort();
        RemoveAtExit(dir);
        return std::filesystem::path(dir) / "MIXER.DAT";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = File();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    const mixer::LoadedPresets loaded = mixer::ReadMixerFile(path);
    if (loaded.state != mixer::MixerFileState::Read ||
        loaded.presets.size() != size / sizeof(mixer::MixerRecord))
        std::abort();
    for (const mixer::NamedPreset& preset : loaded.presets)
        if (preset.name.size() > static_cast<qsizetype>(mixer::kMixerNameBytes) ||
            mixer::Sanitized(preset.preset) != preset.preset)
            std::abort();
    if (!mixer::WriteMixerFile(path, loaded.presets))
        std::abort();
    const mixer::LoadedPresets again = mixer::ReadMixerFile(path);
    if (again.presets.size() != loaded.presets.size())
        std::abort();
    for (std::size_t i = 0; i < again.presets.size(); ++i)
        if (again.presets[i].preset != loaded.presets[i].preset)
            std::abort();
    return 0;
}
