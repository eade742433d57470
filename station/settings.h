#pragma once
// MERIDOLA's settings: the key names (defined here once), the one routine that reads them at
// start-up and the one that writes them at shut-down, and the rules that turn a stored text
// into a usable value.
#include "platform/windows/inifile.h"
#include "sysex/sbwinini.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace station {

namespace files {
inline constexpr const char* kMeridolaIni = "MERIDOLA.INI"; // in the program's folder
inline constexpr const char* kSbwinIni = sbwin::kFileName;  // in the Windows directory
inline constexpr const char* kSystemIni = "SYSTEM.INI";     // in the Windows directory
} // namespace files

namespace keys {
// MERIDOLA.INI
inline constexpr const char* kGeneral = "General";
inline constexpr const char* kUpperChan = "UpperChan";
inline constexpr const char* kLowerChan = "LowerChan";
inline constexpr const char* kLastPage = "LastPage";
inline constexpr const char* kShowHints = "ShowHints";
inline constexpr const char* kSbkPath = "SBKPath";
inline constexpr const char* kSbkEditor = "SBKEditor";
inline constexpr const char* kMidiPath = "MIDIPath";
inline constexpr const char* kReverbParameters = "Reverb parameters";
// SBWIN.INI's names, which both deliverables share, are sysex/sbwinini.h's.
// SYSTEM.INI
inline constexpr const char* kSndblstDrv = "sndblst.drv";
inline constexpr const char* kPort = "Port";
} // namespace keys

inline constexpr int kDefaultUpperChannel = 1; // MIDI channels as stored, 1..16
inline constexpr int kDefaultLowerChannel = 2;
inline constexpr int kDefaultPage = 1;
inline constexpr int kPageCount = 3;
inline constexpr int kDefaultEqSetting = 6;
inline constexpr int kMaxEqSetting = 11;
// Only this many characters of "Type Variations" are looked at.
inline constexpr std::size_t kTypeVariationsLength = 10;

// What start-up reads from MERIDOLA.INI and SBWIN.INI and shut-down writes back.
struct Settings {
    int UpperChannel = kDefaultUpperChannel - 1; // held 0-based
    int LowerChannel = kDefaultLowerChannel - 1;
    int LastPage = kDefaultPage;
    bool ShowHints = true;
    std::string SbkPath;
    std::vector<std::string> ReverbParameterNames;
    int ReverbVariation = 0;
    int ChorusVariation = 0;
    int Treble = kDefaultEqSetting;
    int Bass = kDefaultEqSetting;
};

Settings ReadSettings(const platform::TIniFile& meridola_ini, const platform::TIniFile& sbwin_ini);

// SBWIN.INI "Type Variations", then "Bass" and "Treble"; then MERIDOLA.INI "UpperChan",
// "LowerChan" and "LastPage". Everything else in either file is left as it is.
void WriteSettings(const Settings& settings, platform::TIniFile& sbwin_ini,
                   platform::TIniFile& meridola_ini);

// The EMU base port from SYSTEM.INI's "Port" text (hexadecimal digits, no prefix), or nothing
// when the text gives no usable Sound Blaster base port.
std::optional<std::uint16_t> EmuBasePortFromPortText(std::string_view port_text);
// Reads SYSTEM.INI; nothing when "Port" is missing, zero or unusable.
std::optional<std::uint16_t> EmuBasePortFromSystemIni();

// A stored channel 1..16 held 0-based; anything else gives `default_channel` - 1.
int ChannelFromSetting(long stored, int default_channel);
// A page index 0..2; anything else gives page 1.
int PageFromSetting(long stored);
// "r c" with two decimal numbers and one space, of which only the first ten characters count;
// anything else selects entry 0 of both lists.
std::pair<int, int> ParseTypeVariations(std::string_view text);
std::string FormatTypeVariations(int reverb, int chorus);
// An equalizer setting kept inside 0..11, as the slider that shows it does.
int EqSettingFromSetting(long stored);

} // namespace station
