/*
 * Turns the raw key texts of one INI section into a checked EngineSettings. ReadEngineSettings
 * fetches the texts and hands them to ParseEngineSettings, which reads no file itself. Each text
 * is trimmed first; a blank one takes its default silently, while an unusable one takes a fallback
 * and adds a line to `warnings`, which main.cpp prints and publishes.
 */
#include "programs/awe32engine/enginesettings.h"

#include "platform/windows/inifile.h"
#include "platform/windows/textcase.h"

#include <array>
#include <charconv>
#include <utility>

namespace engine {

namespace {

// Read in both directions: ParseEngineSettings looks up a typed name, and OutputName gives the
// name main.cpp passes to FluidSynth as audio.driver, so driver entries must keep FluidSynth's
// spelling.
constexpr std::array<std::pair<const char*, OutputKind>, 6> kOutputs{{
    {"auto", OutputKind::Auto},
    {"pulseaudio", OutputKind::PulseAudio},
    {"jack", OutputKind::Jack},
    {"alsa", OutputKind::Alsa},
    {"file", OutputKind::File},
    {"none", OutputKind::None},
}};

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole number within [low, high], or the fallback with a warning.
int Number(const std::string& raw, const char* key, int low, int high, int fallback,
           std::vector<std::string>& warnings) {
    const std::string text = Trim(raw);
    if (text.empty())
        return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text: "10ms" parses as 10 but stops at the m, so the fallback
    // is used. A value too large for int sets error.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        warnings.push_back(std::string(key) + "=" + text + " is not a number from " +
                           std::to_string(low) + " to " + std::to_string(high) + "; " +
                           std::to_string(fallback) + " is used");
        return fallback;
    }
    return value;
}

} // namespace

const char* OutputName(OutputKind kind) {
    for (const auto& [name, value] : kOutputs)
        if (value == kind)
            return name;
    return "auto";
}

namespace {

std::string Resolve(const std::string& path, const std::filesystem::path& base) {
    // An empty path stays empty: joined to base it would name the directory, and an absent Capture
    // would look like a request to record.
    if (path.empty() || std::filesystem::path(path).is_absolute() || base.empty())
        return path;
    return (base / path).lexically_normal().string();
}

} // namespace

EngineSettings ParseEngineSettings(const EngineSettingsText& text,
                                   const std::filesystem::path& base) {
    EngineSettings s;
    const std::string out = Trim(text.output);
    if (!out.empty()) {
        bool known = false;
        for (const auto& [name, value] : kOutputs)
            if (platform::EqualIgnoringCase(out, name)) {
                s.output = value;
                known = true;
            }
        if (!known)
            s.warnings.push_back("Output=" + out +
                                 " is not one of auto, pulseaudio, jack, alsa, "
                                 "file, none; auto is used");
    }
    s.capture = Resolve(Trim(text.capture), base);
    const std::string soundfont = Trim(text.soundfont);
    s.soundfont = soundfont.empty() ? std::string(kDefaultSoundFont) : Resolve(soundfont, base);
    // FluidSynth's drivers take periods of at least 64 frames (1.5 ms).
    s.buffer_ms = Number(text.buffer_ms, "BufferMs", 2, 500, 10, s.warnings);
    s.idle_seconds = Number(text.idle_seconds, "IdleSeconds", 1, 86400, 30, s.warnings);
    s.limiter = Number(text.limiter, "Limiter", 0, 1, 1, s.warnings) == 1;
    // Tested once both values are settled; None keeps main.cpp from starting a capture without a
    // path.
    if (s.output == OutputKind::File && s.capture.empty()) {
        s.warnings.push_back("Output=file needs Capture=PATH; nothing is played");
        s.output = OutputKind::None;
    }
    return s;
}

EngineSettings ReadEngineSettings(const std::filesystem::path& windir) {
    platform::TIniFile ini(kSettingsFile);
    auto read = [&](const char* key) { return ini.ReadString(kSettingsSection, key, ""); };
    // The braces fill EngineSettingsText by position, so the reads must follow its field order;
    // all six are strings, and a swap would still compile.
    return ParseEngineSettings({read("Output"), read("Capture"), read("SoundFont"),
                                read("BufferMs"), read("IdleSeconds"), read("Limiter")},
                               windir);
}

} // namespace engine
