/*
 * Reads and writes integer mixer controls of one ALSA card, found by name. The constructor opens
 * the control device once; if that fails, ctl stays null and the error text is kept, and Has, Read
 * and Write test ctl before they call ALSA. The controls are looked up anew on each call, so no
 * channel count is remembered between calls.
 */
#include "card/alsacontrols.h"

#include <alsa/asoundlib.h>

namespace card {

struct AlsaControls::Handle {
    snd_ctl_t* ctl = nullptr;
    ~Handle() {
        if (ctl)
            snd_ctl_close(ctl);
    }
};

namespace {

void MixerId(snd_ctl_elem_id_t* id, const std::string& name) {
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, name.c_str());
}

// The control's channel count, 0 when there is no such integer control.
unsigned Channels(snd_ctl_t* ctl, const std::string& name) {
    snd_ctl_elem_info_t* info = nullptr;
    snd_ctl_elem_info_alloca(&info);
    snd_ctl_elem_id_t* id = nullptr;
    snd_ctl_elem_id_alloca(&id);
    MixerId(id, name);
    snd_ctl_elem_info_set_id(info, id);
    if (snd_ctl_elem_info(ctl, info) < 0 ||
        snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_INTEGER)
        return 0;
    return snd_ctl_elem_info_get_count(info);
}

// A value record addressed to the mixer control `name`.
void AddressValue(snd_ctl_elem_value_t* value, const std::string& name) {
    snd_ctl_elem_id_t* id = nullptr;
    snd_ctl_elem_id_alloca(&id);
    MixerId(id, name);
    snd_ctl_elem_value_set_id(value, id);
}

} // namespace

AlsaControls::AlsaControls(const std::string& card) : handle_(std::make_unique<Handle>()) {
    const int error = snd_ctl_open(&handle_->ctl, card.c_str(), 0);
    if (error < 0) {
        // A null ctl marks the failed open: the methods test it, and ~Handle then closes nothing.
        handle_->ctl = nullptr;
        error_ = card + ": " + snd_strerror(error);
    }
}

// Defined here, where Handle is a complete type; unique_ptr could not delete it from the header's
// forward declaration.
AlsaControls::~AlsaControls() = default;

bool AlsaControls::Has(const std::string& name) {
    return handle_->ctl && Channels(handle_->ctl, name) > 0;
}

std::optional<long> AlsaControls::Read(const std::string& name) {
    if (!Has(name))
        return std::nullopt;
    snd_ctl_elem_value_t* value = nullptr;
    snd_ctl_elem_value_alloca(&value);
    AddressValue(value, name);
    if (snd_ctl_elem_read(handle_->ctl, value) < 0)
        return std::nullopt;
    return snd_ctl_elem_value_get_integer(value, 0);
}

bool AlsaControls::Write(const std::string& name, long value) {
    const unsigned channels = handle_->ctl ? Channels(handle_->ctl, name) : 0;
    if (channels == 0)
        return false;
    snd_ctl_elem_value_t* element = nullptr;
    snd_ctl_elem_value_alloca(&element);
    AddressValue(element, name);
    // The record goes to the driver whole: with a count of 2, elements 0 and 1 both need the
    // value, or the second would be sent as the zero it was allocated with.
    for (unsigned c = 0; c < channels; ++c)
        snd_ctl_elem_value_set_integer(element, c, value);
    // ALSA returns 1 for a changed value and 0 for one that was already set, so both are success.
    return snd_ctl_elem_write(handle_->ctl, element) >= 0;
}

} // namespace card
