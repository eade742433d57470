#pragma once
// The engine's settings: section [Engine] of AWE32HW.INI in the Windows directory, the card's
// own settings file. Checked here, in one place; a value that cannot be used falls back to its
// default and says so in `warnings`.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

enum class OutputKind { Auto, PulseAudio, Jack, Alsa, File, None };

struct EngineSettings {
    OutputKind output = OutputKind::Auto;
    std::string capture;   // WAV file that receives what is played; empty: none
    std::string soundfont; // the ROM's SoundFont
    int buffer_ms = 10;    // the output buffer
    int idle_seconds = 30; // no MIDI and no open synth device this long: the engine ends
    bool limiter = true;   // the output's limiter (no sample reaches full scale)
    std::vector<std::string> warnings;
};

// The raw texts of the keys, empty when missing.
struct EngineSettingsText {
    std::string output, capture, soundfont, buffer_ms, idle_seconds, limiter;
};

inline constexpr char kSettingsFile[] = "AWE32HW.INI";
inline constexpr char kSettingsSection[] = "Engine";
inline constexpr char kDefaultSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The pure decision: the raw texts to settings. Relative paths (Capture=, SoundFont=) are
// taken from `base`, the Windows directory.
EngineSettings ParseEngineSettings(const EngineSettingsText& text,
                                   const std::filesystem::path& base);
// AWE32HW.INI of the Windows directory `windir`.
EngineSettings ReadEngineSettings(const std::filesystem::path& windir);

const char* OutputName(OutputKind kind);

} // namespace engine
