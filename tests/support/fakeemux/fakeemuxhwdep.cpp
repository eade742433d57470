// LD_PRELOAD: the hwdep calls of alsa-lib answered by a fake Emux card at device 2 of card 0,
// with the kernel's rules: one opener at a time (EBUSY for the next), user effects only into
// modes 8..31 with a whole payload, a patch key the driver knows, SoundFont records as
// fakeemuxfont.h says.
#include "tests/support/fakeemux/fakeemuxfont.h"
#include "tests/support/fakeemux/fakeemuxstate.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <sound/sfnt_info.h>

#include <alsa/hwdep.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr int kFakeHandle = 0x454D5558;
// Its address is the handle given to callers; the functions here ignore the handle they receive,
// so its content is not used.
int g_handle = kFakeHandle;

struct Open {
    int result;
};

// A second open in the same process is refused too. A holder whose process is gone is replaced, so
// a crashed test program does not block the device for the next one.
void TakeDevice(fakeemux::State& s, void* context) {
    auto* open = static_cast<Open*>(context);
    if (s.holder_pid != 0 && (s.holder_pid == getpid() || ::kill(s.holder_pid, 0) == 0)) {
        open->result = -EBUSY;
        return;
    }
    s.holder_pid = getpid();
    open->result = 0;
}

void GiveDevice(fakeemux::State& s, void*) {
    // The font patch goes with the device, so a client that closes without a close record does not
    // leave its patch open.
    fakeemux::ReleaseFontPatch(s, getpid());
    if (s.holder_pid == getpid())
        s.holder_pid = 0;
}

struct Load {
    const unsigned char* record;
    int result;
};

// Reads the header by copy, since the record arrives as plain bytes, then sends SoundFont records
// to LoadFontPatch and stores effect parameters itself. Type 0x11 is reverb and 0x10 chorus.
void LoadPatch(fakeemux::State& s, void* context) {
    auto* load = static_cast<Load*>(context);
    soundfont_patch_info header;
    std::memcpy(&header, load->record, sizeof header);
    if (header.key == SNDRV_OSS_SOUNDFONT_PATCH && header.type != 0x10 && header.type != 0x11) {
        load->result = fakeemux::LoadFontPatch(s, header, load->record + sizeof header, getpid());
        return;
    }
    const bool reverb = header.type == 0x11;
    // One row of the table is the least payload: 28 values of 16 bits, 56 bytes, for reverb and 16
    // bytes for chorus. The checks below must pass before optarg is used as row index and shift
    // count.
    const std::size_t need = reverb ? sizeof s.user_reverb[0] : sizeof s.user_chorus[0];
    if (header.key != SNDRV_OSS_SOUNDFONT_PATCH || (header.type != 0x10 && !reverb) ||
        header.optarg < fakeemux::kUserModes || header.optarg >= fakeemux::kModes ||
        header.len < static_cast<int>(need)) {
        load->result = -EINVAL;
        return;
    }
    void* slot = reverb ? static_cast<void*>(s.user_reverb[header.optarg])
                        : static_cast<void*>(s.user_chorus[header.optarg]);
    // Uploading marks the mode as defined, optarg 9 setting bit 9, but leaves the playing mode
    // alone; the control plugin decides that at the next write of the mode control.
    std::memcpy(slot, load->record + sizeof header, need);
    (reverb ? s.reverb_defined : s.chorus_defined) |= 1u << header.optarg;
    ++s.uploads;
    load->result = 0;
}

} // namespace

extern "C" {

// Enumerates a single card: -1 leads to 0, and 0 leads to -1, which ends the caller's loop.
int snd_card_next(int* card) {
    *card = *card < 0 ? 0 : -1;
    return 0;
}

int snd_hwdep_open(snd_hwdep_t** hwdep, const char* name, int) {
    if (std::string(name) != "hw:0,2")
        return -ENOENT;
    Open open{0};
    fakeemux::Update(TakeDevice, &open);
    if (open.result == 0)
        *hwdep = reinterpret_cast<snd_hwdep_t*>(&g_handle);
    return open.result;
}

int snd_hwdep_close(snd_hwdep_t*) {
    fakeemux::Update(GiveDevice, nullptr);
    return 0;
}

int snd_hwdep_info(snd_hwdep_t*, snd_hwdep_info_t*) {
    return 0;
}

const char* snd_hwdep_info_get_name(const snd_hwdep_info_t*) {
    return "Emux WaveTable";
}

snd_hwdep_iface_t snd_hwdep_info_get_iface(const snd_hwdep_info_t*) {
    return SND_HWDEP_IFACE_EMUX_WAVETABLE;
}

// Errors come back as negative errno values, as alsa-lib returns them, and not through errno.
int snd_hwdep_ioctl(snd_hwdep_t*, unsigned int request, void* arg) {
    if (request != SNDRV_EMUX_IOCTL_LOAD_PATCH)
        return -ENOTTY;
    Load load{static_cast<const unsigned char*>(arg), 0};
    fakeemux::Update(LoadPatch, &load);
    return load.result;
}

} // extern "C"
