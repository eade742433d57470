// alsa-lib's external control plugin "emuxfake": the mixer and synth controls of a card with an
// EMU8000, on the fake card's state. As the kernel does: modes wrap at 32 and tone values at
// 12 rather than clamp, and a user mode that was never uploaded changes nothing that plays.
#include "tests/support/fakeemux/fakeemuxstate.h"

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// A control's range runs from 0 to max; max also serves Apply as bit mask or, plus one, as
// divisor.
struct ControlInfo {
    const char* name;
    unsigned channels;
    long max;
    bool wraps;
};
// A row's index is the control's key in the callbacks below and its slot in State::values, so rows
// must stay in the order of fakeemux::Control: Apply compares keys with ReverbMode and ChorusMode.
constexpr std::array<ControlInfo, fakeemux::kControlCount> kControls{{
    {"Master Playback Volume", 2, 31, false},
    {"PCM Playback Volume", 2, 31, false},
    {"Synth Playback Volume", 2, 31, false},
    {"Playback Volume", 2, 3, false},
    {"Tone Control - Treble", 2, 15, false},
    {"Tone Control - Bass", 2, 15, false},
    {"Reverb Mode", 1, 31, true},
    {"Chorus Mode", 1, 31, true},
    {"Synth Tone Control - Bass", 1, 11, true},
    {"Synth Tone Control - Treble", 1, 11, true},
}};

int Count(snd_ctl_ext_t*) {
    return static_cast<int>(kControls.size());
}

int List(snd_ctl_ext_t*, unsigned int offset, snd_ctl_elem_id_t* id) {
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, kControls[offset].name);
    return 0;
}

// The name alone decides the match, and the key handed back is the row index that the other
// callbacks use unchecked.
snd_ctl_ext_key_t Find(snd_ctl_ext_t*, const snd_ctl_elem_id_t* id) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (std::strcmp(snd_ctl_elem_id_get_name(id), kControls[i].name) == 0)
            return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int Attribute(snd_ctl_ext_t*, snd_ctl_ext_key_t key, int* type, unsigned int* access,
              unsigned int* count) {
    *type = SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE;
    *count = kControls[key].channels;
    return 0;
}

int IntegerInfo(snd_ctl_ext_t*, snd_ctl_ext_key_t key, long* min, long* max, long* step) {
    *min = 0;
    *max = kControls[key].max;
    *step = 1;
    return 0;
}

// The state keeps one value per control, so both channels of a stereo control read the same
// number.
int ReadInteger(snd_ctl_ext_t*, snd_ctl_ext_key_t key, long* value) {
    const fakeemux::State s = fakeemux::Read();
    for (unsigned c = 0; c < kControls[key].channels; ++c)
        value[c] = s.values[key];
    return 0;
}

// Carries the key and the requested value through the void pointer of fakeemux::Update to Apply.
struct Write {
    snd_ctl_ext_key_t key;
    long value;
};

// Runs under the state file's lock. A user mode without parameters is still stored as the
// control's value, while the playing mode stays: with bit 12 of reverb_defined clear, writing 12
// reads back as 12 but playing_reverb keeps 4.
void Apply(fakeemux::State& s, void* context) {
    const auto* w = static_cast<Write*>(context);
    const ControlInfo& c = kControls[w->key];
    // Masking works where max + 1 is a power of two: 33 & 31 is 1. The synth tone controls end at
    // 11 and need the remainder: 14 % 12 is 2, where 14 & 11 would give 10.
    const long value = c.wraps ? w->value % (c.max + 1) : w->value & c.max;
    s.values[w->key] = static_cast<std::int32_t>(value);
    // The driver plays a mode's parameters only when it has them.
    if (w->key == fakeemux::ReverbMode &&
        (value < fakeemux::kUserModes || (s.reverb_defined >> value & 1)))
        s.playing_reverb = static_cast<std::int32_t>(value);
    if (w->key == fakeemux::ChorusMode &&
        (value < fakeemux::kUserModes || (s.chorus_defined >> value & 1)))
        s.playing_chorus = static_cast<std::int32_t>(value);
}

// The first channel's value sets the whole control. The result follows ALSA's convention, 1 for
// changed and 0 for unchanged, judged on the stored value: writing 32 to a reverb mode of 0 wraps
// to 0 and reports no change.
int WriteInteger(snd_ctl_ext_t*, snd_ctl_ext_key_t key, long* value) {
    Write w{key, value[0]};
    const long before = fakeemux::Read().values[key];
    fakeemux::Update(Apply, &w);
    return before != fakeemux::Read().values[key] ? 1 : 0;
}

int ReadEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned int*) {
    return -EAGAIN;
}

// Frees what the plugin's open function allocated; after a successful open the handle's closing
// ends here.
void Close(snd_ctl_ext_t* ext) {
    delete ext;
}

constexpr snd_ctl_ext_callback_t kCallbacks = [] {
    snd_ctl_ext_callback_t c{};
    c.close = Close;
    c.elem_count = Count;
    c.elem_list = List;
    c.find_elem = Find;
    c.get_attribute = Attribute;
    c.get_integer_info = IntegerInfo;
    c.read_integer = ReadInteger;
    c.write_integer = WriteInteger;
    c.read_event = ReadEvent;
    return c;
}();

} // namespace

// The macro supplies the parameters, among them handlep, name and mode used below.
extern "C" SND_CTL_PLUGIN_DEFINE_FUNC(emuxfake) {
    (void)root;
    (void)conf;
    auto* ext = new snd_ctl_ext_t{};
    ext->version = SND_CTL_EXT_VERSION;
    ext->card_idx = 0;
    std::strcpy(ext->id, "AWE32");
    std::strcpy(ext->driver, "SB AWE");
    std::strcpy(ext->name, "Sound Blaster AWE32");
    std::strcpy(ext->longname, "Sound Blaster AWE32 (fake)");
    std::strcpy(ext->mixername, "CT1745");
    ext->poll_fd = -1;
    ext->callback = &kCallbacks;
    const int error = snd_ctl_ext_create(ext, name, mode);
    if (error < 0) {
        delete ext;
        return error;
    }
    *handlep = ext->handle;
    return 0;
}
SND_CTL_PLUGIN_SYMBOL(emuxfake);
