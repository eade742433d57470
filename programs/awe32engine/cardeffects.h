#pragma once
// The effects engine's registers as the card holds them: the reverb and chorus blocks at the
// addresses of their tables and the 128 initialisation registers (the equalizer's words among
// them), read without the card's lock. Not for the audio thread: the control loop reads them.
#include "access/emu8000.h"
#include "card/card.h"

namespace engine {

struct CardEffects {
    awe::ReverbParameterBlock reverb{};
    awe::ChorusParameterBlock chorus{};
    awe::InitArray engine_words{}; // by the order of awe::InitArrayAddress
};

CardEffects PeekCardEffects(const card::RegisterPeek& peek);

} // namespace engine
