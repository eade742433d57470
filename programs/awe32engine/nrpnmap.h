#pragma once
// The card's 27 sound parameters, sent as NRPN 127/index (controllers 99, 98, then data entry
// 6 and 38 with the value + 8192), turned into SoundFont generator offsets for
// fluid_synth_set_gen. FluidSynth itself reads only NRPN 120.
#include <cstdint>
#include <optional>

namespace engine {

inline constexpr int kCardNrpnMsb = 127;
inline constexpr int kCardNrpnCount = 27;

struct GeneratorOffset {
    int generator = 0; // a fluid_gen_type
    float offset = 0;  // in the generator's SoundFont unit
};

// The offset for parameter `index` (0..26) at `value` (the signed value MERIDOLA sends, clamped
// to the parameter's range); nothing for an index the card does not have.
std::optional<GeneratorOffset> CardNrpnOffset(int index, int value);

// The value of a data entry: (msb * 128 + lsb) - 8192.
inline int CardNrpnValue(int msb, int lsb) {
    return msb * 128 + lsb - 8192;
}

} // namespace engine
