#pragma once
// Records of the Emux driver's patch protocol, built without alsa-lib's headers (the kernel's
// <sound/sfnt_info.h> and <alsa/asoundlib.h> cannot share a translation unit).
#include <array>
#include <cstdint>
#include <vector>

namespace card {

// The request number of SNDRV_EMUX_IOCTL_LOAD_PATCH and SNDRV_EMUX_IOCTL_MEM_AVAIL.
unsigned long EmuxLoadPatchRequest();
unsigned long EmuxMemAvailRequest();

// User effect modes the driver keeps for uploads; 0..7 are its built-in types.
inline constexpr int kFirstUserEffectMode = 8;
inline constexpr int kLastUserEffectMode = 31;

// A user reverb (the 28 register words) or chorus for mode `mode`: the patch header and its
// payload as one buffer, ready for the load-patch request.
std::vector<std::uint8_t> UserReverbPatch(int mode, const std::array<std::uint16_t, 28>& words);
// The driver's chorus keeps feedback, delay offset and LFO depth (the three words) and the
// delay and LFO frequency (the first two 32-bit registers); it sets the other two itself.
std::vector<std::uint8_t> UserChorusPatch(int mode, const std::array<std::uint16_t, 3>& words,
                                          const std::array<std::uint32_t, 4>& dwords);

} // namespace card
