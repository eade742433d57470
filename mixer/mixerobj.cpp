/*
 * Steps the gain factor by doubling or halving and limits the values of a preset.
 */
#include "mixer/mixerobj.h"

#include <algorithm>

namespace mixer {

std::uint8_t GainUp(std::uint8_t factor) {
    return factor == 8 ? factor : static_cast<std::uint8_t>(factor * 2);
}

std::uint8_t GainDown(std::uint8_t factor) {
    return factor == 1 ? factor : static_cast<std::uint8_t>(factor / 2);
}

MixerObj Sanitized(const MixerObj& preset) {
    MixerObj out = preset;
    for (std::size_t i = 0; i < kGainFactor; ++i)
        out.values[i] = std::min(out.values[i], kMixerValueMax[i]);
    std::uint8_t& gain = out.values[kGainFactor];
    // Rounds down to a factor: 7 gives 4, 3 gives 2, 200 gives 8.
    gain = gain >= 8 ? 8 : gain >= 4 ? 4 : gain >= 2 ? 2 : 1;
    return out;
}

} // namespace mixer
