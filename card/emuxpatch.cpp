/*
 * Builds the buffers for the driver's load-patch request out of effect register words. The reverb
 * and chorus functions choose a type and a payload, and Patch puts the driver's header in front of
 * it.
 */
#include "card/emuxpatch.h"

#include <sys/ioctl.h>
#include <sys/types.h>

#include <sound/sfnt_info.h>

#include <cstring>
#include <type_traits>

namespace card {

namespace {

constexpr short kPatchUserChorus = 0x10;
constexpr short kPatchUserReverb = 0x11;

// The driver's user chorus record.
struct ChorusPayload {
    std::uint16_t feedback;
    std::uint16_t delay_offset;
    std::uint16_t lfo_depth;
    std::uint32_t delay;
    std::uint32_t lfo_freq;
};
// The three 16-bit fields take 6 bytes, 2 bytes of padding align `delay` at offset 8, and the two
// 32-bit fields end at 16. The struct is copied out as raw bytes, so a layout that differs must
// stop the build.
static_assert(sizeof(ChorusPayload) == 16 && std::is_trivially_copyable_v<ChorusPayload>);
static_assert(sizeof(soundfont_patch_info) == 16);

std::vector<std::uint8_t> Patch(short type, int mode, const void* payload, std::size_t size) {
    soundfont_patch_info header{};
    header.key = SNDRV_OSS_SOUNDFONT_PATCH;
    header.type = type;
    header.optarg = static_cast<short>(mode);
    // The length counts the payload without the header: 56 for the 28 reverb words, in a buffer of
    // 72 bytes; 16 for a chorus, in one of 32.
    header.len = static_cast<int>(size);
    std::vector<std::uint8_t> record(sizeof header + size);
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, payload, size);
    return record;
}

} // namespace

unsigned long EmuxLoadPatchRequest() {
    return SNDRV_EMUX_IOCTL_LOAD_PATCH;
}

unsigned long EmuxMemAvailRequest() {
    return SNDRV_EMUX_IOCTL_MEM_AVAIL;
}

std::vector<std::uint8_t> UserReverbPatch(int mode, const std::array<std::uint16_t, 28>& words) {
    return Patch(kPatchUserReverb, mode, words.data(), sizeof words);
}

std::vector<std::uint8_t> UserChorusPatch(int mode, const std::array<std::uint16_t, 3>& words,
                                          const std::array<std::uint32_t, 4>& dwords) {
    const ChorusPayload payload{words[0], words[1], words[2], dwords[0], dwords[1]};
    return Patch(kPatchUserChorus, mode, &payload, sizeof payload);
}

} // namespace card
