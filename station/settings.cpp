/*
 * Turns the text of the profiles into checked settings and writes them back. ReadSettings passes
 * channels, page, equalizer and effect numbers through small helpers that replace or clamp what
 * does not fit, so a bad entry does not stop start-up. WriteSettings stores the same forms, with
 * channels counted from 1 in the file and from 0 in memory. The EMU port is worked out separately,
 * from the system profile.
 */
#include "station/settings.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace station {

namespace {

bool AllDigits(std::string_view text, bool hexadecimal) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') ||
               (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

// A text of digits only, read whole; nothing when it does not fit.
template <typename T> std::optional<T> ParseWhole(std::string_view text, int base) {
    // The digit check comes first because from_chars accepts a minus sign for signed types; "-1",
    // " 220" and "0x220" are all refused here.
    if (!AllDigits(text, base == 16))
        return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A number too large for T ends here as an error instead of wrapping.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The chip's pointer port sits 0x802 above the EMU base, which sits 0x400 above the Sound
// Blaster base: a base above this leaves the 16-bit port space.
constexpr std::uint32_t kHighestSoundBlasterBase = 0xFFFF - 0x400 - 0x802;

} // namespace

std::optional<std::uint16_t> EmuBasePortFromPortText(std::string_view port_text) {
    auto base = ParseWhole<std::uint32_t>(port_text, 16);
    // "220" is read as hexadecimal and gives 0x620. The highest base accepted is 0xF3FD, whose
    // pointer port is exactly 0xFFFF.
    if (!base || *base == 0 || *base > kHighestSoundBlasterBase)
        return std::nullopt;
    return static_cast<std::uint16_t>(*base + 0x400);
}

std::optional<std::uint16_t> EmuBasePortFromSystemIni() {
    platform::TIniFile system_ini(files::kSystemIni);
    // The default "0" is refused as a base, so a missing entry gives no port.
    return EmuBasePortFromPortText(system_ini.ReadString(keys::kSndblstDrv, keys::kPort, "0"));
}

int ChannelFromSetting(long stored, int default_channel) {
    // Both arguments count from 1 and the result from 0: a stored 10 gives 9, while 0 or 17 gives
    // the default less one.
    if (stored < 1 || stored > 16)
        return default_channel - 1;
    return static_cast<int>(stored) - 1;
}

int PageFromSetting(long stored) {
    if (stored < 0 || stored >= kPageCount)
        return kDefaultPage;
    return static_cast<int>(stored);
}

std::pair<int, int> ParseTypeVariations(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kTypeVariationsLength));
    const auto space = text.find(' ');
    if (space == std::string_view::npos)
        return {0, 0};
    auto reverb = ParseWhole<int>(text.substr(0, space), 10);
    // Both numbers must be readable or neither counts: "3 2" gives {3, 2}, but "3 x" and a pair
    // with two spaces give {0, 0}. No upper limit is checked here.
    auto chorus = ParseWhole<int>(text.substr(space + 1), 10);
    if (!reverb || !chorus)
        return {0, 0};
    return {*reverb, *chorus};
}

std::string FormatTypeVariations(int reverb, int chorus) {
    return std::to_string(reverb) + " " + std::to_string(chorus);
}

int EqSettingFromSetting(long stored) {
    // Unlike a channel or page, a value out of range moves to the nearest limit instead of the
    // default: -3 becomes 0.
    return static_cast<int>(std::clamp<long>(stored, 0, kMaxEqSetting));
}

Settings ReadSettings(const platform::TIniFile& meridola_ini, const platform::TIniFile& sbwin_ini) {
    Settings s;
    s.UpperChannel = ChannelFromSetting(
        meridola_ini.ReadInteger(keys::kGeneral, keys::kUpperChan, kDefaultUpperChannel),
        kDefaultUpperChannel);
    s.LowerChannel = ChannelFromSetting(
        meridola_ini.ReadInteger(keys::kGeneral, keys::kLowerChan, kDefaultLowerChannel),
        kDefaultLowerChannel);
    s.LastPage =
        PageFromSetting(meridola_ini.ReadInteger(keys::kGeneral, keys::kLastPage, kDefaultPage));
    s.ShowHints = meridola_ini.ReadBool(keys::kGeneral, keys::kShowHints, true);
    s.SbkPath = meridola_ini.ReadString(keys::kGeneral, keys::kSbkPath, "");
    s.ReverbParameterNames = meridola_ini.ReadSection(keys::kReverbParameters);

    std::tie(s.ReverbVariation, s.ChorusVariation) =
        ParseTypeVariations(sbwin_ini.ReadString(sbwin::kAwe32, sbwin::kTypeVariations, ""));
    s.Treble = EqSettingFromSetting(
        sbwin_ini.ReadInteger(sbwin::kAwe32, sbwin::kTreble, kDefaultEqSetting));
    s.Bass =
        EqSettingFromSetting(sbwin_ini.ReadInteger(sbwin::kAwe32, sbwin::kBass, kDefaultEqSetting));
    return s;
}

// The two profiles come in the opposite order to ReadSettings; they share one type, so the
// compiler does not notice a swap.
void WriteSettings(const Settings& s, platform::TIniFile& sbwin_ini,
                   platform::TIniFile& meridola_ini) {
    sbwin_ini.WriteString(sbwin::kAwe32, sbwin::kTypeVariations,
                          FormatTypeVariations(s.ReverbVariation, s.ChorusVariation));
    sbwin_ini.WriteInteger(sbwin::kAwe32, sbwin::kBass, s.Bass);
    sbwin_ini.WriteInteger(sbwin::kAwe32, sbwin::kTreble, s.Treble);
    meridola_ini.WriteInteger(keys::kGeneral, keys::kUpperChan, s.UpperChannel + 1);
    meridola_ini.WriteInteger(keys::kGeneral, keys::kLowerChan, s.LowerChannel + 1);
    meridola_ini.WriteInteger(keys::kGeneral, keys::kLastPage, s.LastPage);
}

} // namespace station
