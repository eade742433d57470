// Any bytes as MIXER.DAT, read from a file as MERIDOLA reads it: whole records only, names cut
// to their field, every value within its control's range, and what is read saves and reads back
// as many presets with the same values.
#include "mixer/mixerdat.h"
#include "tests/fuzz/fuzzfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& File() {
    static const std::filesystem::path path = fuzzfiles::TempFolder("fuzz-mixerdat") / "MIXER.DAT";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = File();
    fuzzfiles::WriteBytes(path, data, size);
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
