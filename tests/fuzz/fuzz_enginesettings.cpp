// Any bytes as AWE32HW.INI: the engine's settings are always usable (every number within its
// range, a SoundFont named, paths absolute, a file output only with somewhere to write).
#include "programs/awe32engine/enginesettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& WindowsDirectory() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("fuzz_enginesettings_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        setenv("WINDIR", path.c_str(), 1);
        return path;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& windir = WindowsDirectory();
    {
        std::ofstream out(windir / engine::kSettingsFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const engine::EngineSettings s = engine::ReadEngineSettings(windir);
    if (s.buffer_ms < 2 || s.buffer_ms > 500 || s.idle_seconds < 1 || s.idle_seconds > 86400)
        std::abort();
    if (s.soundfont.empty() || !std::filesystem::path(s.soundfont).is_absolute())
        std::abort();
    if (!s.capture.empty() && !std::filesystem::path(s.capture).is_absolute())
        std::abort();
    if (s.output == engine::OutputKind::File && s.capture.empty())
        std::abort();
    return 0;
}
