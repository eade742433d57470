/*
 * Finds the ALSA card that has an Emux wavetable and sends patch records to it. ProbeEmux opens a
 * card's hwdep device and checks what it is, FindEmuxCard repeats that over the card numbers, and
 * EmuxLoadPatch opens the device afresh for its one record. The open handle sits in a Hwdep, which
 * closes it on whichever return is taken.
 */
#include "card/emuxdevice.h"

#include "card/emuxpatch.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace card {

namespace {

constexpr char kEmuxName[] = "Emux WaveTable";
constexpr int kEmuxDevice = 2;

// "hw:0" becomes "hw:0,2".
std::string HwdepName(const std::string& card) {
    return card + "," + std::to_string(kEmuxDevice);
}

struct HwdepCloser {
    void operator()(snd_hwdep_t* h) const { snd_hwdep_close(h); }
};
using Hwdep = std::unique_ptr<snd_hwdep_t, HwdepCloser>;

// On failure the result is empty and `error` holds the negative code, which the callers turn into
// text or return.
Hwdep OpenHwdep(const std::string& card, int& error) {
    snd_hwdep_t* handle = nullptr;
    error = snd_hwdep_open(&handle, HwdepName(card).c_str(), SND_HWDEP_OPEN_DUPLEX);
    return Hwdep(error < 0 ? nullptr : handle);
}

} // namespace

EmuxProbe ProbeEmux(const std::string& card) {
    const std::string device = HwdepName(card);
    int error = 0;
    Hwdep hwdep = OpenHwdep(card, error);
    if (!hwdep)
        return {false, device + ": " + snd_strerror(error)};
    snd_hwdep_info_t* info = nullptr;
    snd_hwdep_info_alloca(&info);
    if ((error = snd_hwdep_info(hwdep.get(), info)) < 0)
        return {false, device + ": " + snd_strerror(error)};
    const std::string name = snd_hwdep_info_get_name(info);
    if (snd_hwdep_info_get_iface(info) != SND_HWDEP_IFACE_EMUX_WAVETABLE || name != kEmuxName)
        return {false, device + " is \"" + name + "\", not an Emux wavetable"};
    return {true, {}};
}

std::optional<std::string> FindEmuxCard(std::string& reasons) {
    // snd_card_next takes -1 to mean "before the first card" and sets -1 again after the last,
    // which ends the loop.
    int index = -1;
    while (snd_card_next(&index) == 0 && index >= 0) {
        const std::string card = "hw:" + std::to_string(index);
        const EmuxProbe probe = ProbeEmux(card);
        if (probe.found)
            return card;
        reasons += (reasons.empty() ? "" : "; ") + probe.reason;
    }
    if (reasons.empty())
        reasons = "no ALSA card";
    return std::nullopt;
}

// The record comes by value because the ioctl takes a pointer to non-const data.
int EmuxLoadPatch(const std::string& card, std::vector<std::uint8_t> record) {
    int error = 0;
    Hwdep hwdep = OpenHwdep(card, error);
    if (!hwdep)
        return error;
    return snd_hwdep_ioctl(hwdep.get(), static_cast<unsigned int>(EmuxLoadPatchRequest()),
                           record.data());
}

} // namespace card
