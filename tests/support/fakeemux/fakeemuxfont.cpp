/*
 * Applies SoundFont patch records to the shared card state, keeping counts instead of the sound
 * data itself. An open record makes one process the holder; the records after it must come from
 * that process until a close record or the release of the device ends the font. Voices are counted
 * per preset of the open font and in a total over all fonts, and closing clears the first but
 * keeps the second.
 */
#include "tests/support/fakeemux/fakeemuxfont.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace fakeemux {

namespace {

// Zero is ruled out first because kill with pid 0 addresses the caller's own process group and
// would succeed. A holder that has died no longer blocks the next opener.
bool Holds(const State& s) {
    return s.patch_pid != 0 && ::kill(s.patch_pid, 0) == 0;
}

void CloseFont(State& s) {
    s.patch_pid = 0;
    s.fonts += 1;
    std::memset(s.font_voices, 0, sizeof s.font_voices);
}

int OpenPatch(State& s, const soundfont_patch_info& header, int pid) {
    if (Holds(s))
        return -EBUSY;
    if (header.len < static_cast<int>(sizeof(soundfont_open_parm)))
        return -EINVAL;
    s.patch_pid = pid;
    std::memset(s.font_voices, 0, sizeof s.font_voices);
    return 0;
}

int LoadInfo(State& s, const soundfont_patch_info& header, const unsigned char* payload) {
    soundfont_voice_rec_hdr rec;
    if (header.len < static_cast<int>(sizeof rec))
        return -EINVAL;
    std::memcpy(&rec, payload, sizeof rec);
    const int voices = rec.nvoices;
    // The voice count is bounded before it enters the size calculation, and the payload must hold
    // the header and all its voices.
    if (voices <= 0 || voices >= 100 ||
        header.len < static_cast<int>(sizeof rec + voices * sizeof(soundfont_voice_info)))
        return -EINVAL;
    std::uint8_t& kept = s.font_voices[rec.bank & 0x7F][rec.instr & 0x7F];
    switch (rec.write_mode) {
    case SNDRV_SFNT_WR_APPEND:
        break;
    case SNDRV_SFNT_WR_EXCLUSIVE:
        if (kept != 0)
            return -EINVAL;
        break;
    case SNDRV_SFNT_WR_REPLACE:
        s.voices -= kept;
        kept = 0;
        break;
    default:
        return -EINVAL;
    }
    const int total = kept + voices;
    kept = static_cast<std::uint8_t>(total > 255 ? 255 : total);
    s.voices += static_cast<std::uint32_t>(voices);
    return 0;
}

int RemoveInfo(State& s, int optarg) {
    // Bank and instrument are unpacked from one number: 0x0105 is bank 1, instrument 5. The masks
    // keep both indices within the 128 by 128 table.
    std::uint8_t& kept = s.font_voices[(optarg >> 8) & 0x7F][optarg & 0x7F];
    s.voices -= kept;
    kept = 0;
    return 0;
}

} // namespace

int LoadFontPatch(State& s, const soundfont_patch_info& header, const unsigned char* payload,
                  int pid) {
    if (header.type == SNDRV_SFNT_OPEN_PATCH)
        return OpenPatch(s, header, pid);
    if (!Holds(s) || s.patch_pid != pid)
        return -EBUSY;
    switch (header.type) {
    case SNDRV_SFNT_LOAD_INFO:
        return LoadInfo(s, header, payload);
    case SNDRV_SFNT_LOAD_DATA:
        if (header.len < static_cast<int>(sizeof(soundfont_sample_info)))
            return -EINVAL;
        s.samples += 1;
        return 0;
    case SNDRV_SFNT_CLOSE_PATCH:
        CloseFont(s);
        return 0;
    case SNDRV_SFNT_REMOVE_INFO:
        return RemoveInfo(s, header.optarg);
    default:
        return -EINVAL;
    }
}

void ReleaseFontPatch(State& s, int pid) {
    if (s.patch_pid == pid)
        CloseFont(s);
}

} // namespace fakeemux
