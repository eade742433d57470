/*
 * Decides from two INI strings whether the virtual card or a real ALSA card is used.
 * ReadBackendSetting fetches the strings, DecideBackend turns them into a choice with the probes
 * it is handed, and CurrentBackend joins the two with the real probes and keeps one result per
 * Windows directory. When no real card can be had, "alsa" puts the cause in error and "auto" puts
 * it in reason.
 */
#include "card/backend.h"

#include "platform/windows/inifile.h"
#include "platform/windows/windir.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

namespace card {

namespace {

constexpr char kSettingsFile[] = "AWE32HW.INI";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "hw:" and a card number or name: nothing else reaches alsa-lib's device lookup.
bool PlainCardName(const std::string& device) {
    // The shortest name that passes has four characters, as "hw:0"; "hw:0,1" is refused below for
    // its comma.
    if (device.size() < 4 || device.compare(0, 3, "hw:") != 0)
        return false;
    return std::all_of(device.begin() + 3, device.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

} // namespace

BackendSetting ReadBackendSetting() {
    const platform::TIniFile ini(kSettingsFile);
    return {ini.ReadString(kCardSection, "Backend", "auto"),
            ini.ReadString(kCardSection, "Device", "")};
}

BackendChoice DecideBackend(const BackendSetting& setting, const EmuxProber& probe,
                            const EmuxFinder& find) {
    const std::string backend = Lower(setting.backend);
    const std::string where = "Backend=" + setting.backend + " in AWE32HW.INI [Card]";
    BackendChoice choice;
    if (backend == "virtual") {
        choice.reason = where;
        return choice;
    }
    // An empty value, as in a bare "Backend=", goes on as auto.
    if (backend != "alsa" && backend != "auto" && !backend.empty()) {
        choice.reason = where + " is not auto, virtual or alsa";
        return choice;
    }
    const bool required = backend == "alsa";
    // The early returns from here on leave backend at its default "virtual", even when error is
    // set, so a caller has to look at error before it trusts backend.
    if (!setting.device.empty() && !PlainCardName(setting.device)) {
        const std::string bad = "Device=" + setting.device + " in AWE32HW.INI [Card] is not hw:N";
        (required ? choice.error : choice.reason) = bad;
        return choice;
    }
    // A device named in the setting is the sole candidate: if its probe fails, no other card is
    // searched for.
    std::string device = setting.device;
    std::string why_not;
    if (device.empty()) {
        if (auto found = find(why_not))
            device = *found;
    } else if (const EmuxProbe p = probe(device); !p.found) {
        why_not = p.reason;
        device.clear();
    }
    if (device.empty()) {
        const std::string named = setting.device.empty()
                                      ? "no ALSA card has an Emux wavetable ("
                                      : setting.device + " has no Emux wavetable (";
        (required ? choice.error : choice.reason) =
            (required ? where + ": " : "auto: ") + named + why_not + ")";
        return choice;
    }
    choice.backend = "alsa";
    choice.device = device;
    choice.reason = required ? where : "auto: " + device + " has an Emux wavetable";
    return choice;
}

const BackendChoice& CurrentBackend() {
    static std::mutex mutex;
    // Kept for the process: a bus handed out earlier stays valid.
    static auto* choices = new std::map<std::string, std::unique_ptr<BackendChoice>>();
    const std::string windir = platform::WindowsDirectory().string();
    // Held while the cards are probed, so two first callers cannot both probe and replace each
    // other's choice.
    std::lock_guard<std::mutex> guard(mutex);
    // The slot is null until its first caller fills it; after that, a changed INI file has no
    // effect on this directory's choice.
    auto& slot = (*choices)[windir];
    if (!slot)
        slot = std::make_unique<BackendChoice>(
            DecideBackend(ReadBackendSetting(), ProbeEmux, FindEmuxCard));
    return *slot;
}

} // namespace card
