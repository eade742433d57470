/*
 * Copies the card's effect registers through the peek into the block types that MapReverb,
 * MapChorus and DecodeEqualizer take.
 */
#include "programs/awe32engine/cardeffects.h"

#include "card/card.h"

namespace engine {

namespace {

// The low half is at the data port and the high half two ports above: 0x1234 and 0x0001 give
// 0x00011234.
std::uint32_t PeekDword(const card::RegisterPeek& peek, const awe::RegisterAddress& reg) {
    return peek.Emu(reg.pointer, reg.data_port) |
           static_cast<std::uint32_t>(peek.Emu(reg.pointer, reg.data_port + 2)) << 16;
}

} // namespace

CardEffects PeekCardEffects(const card::RegisterPeek& peek) {
    CardEffects e;
    for (std::size_t i = 0; i < e.reverb.words.size(); ++i)
        e.reverb.words[i] =
            peek.Emu(awe::kReverbRegisters[i].pointer, awe::kReverbRegisters[i].data_port);
    for (std::size_t i = 0; i < e.chorus.words.size(); ++i)
        e.chorus.words[i] =
            peek.Emu(awe::kChorusRegisters[i].pointer, awe::kChorusRegisters[i].data_port);
    // The chorus table lists its 16-bit registers first, so the 32-bit ones start at index
    // words.size().
    for (std::size_t j = 0; j < e.chorus.dwords.size(); ++j)
        e.chorus.dwords[j] = PeekDword(peek, awe::kChorusRegisters[e.chorus.words.size() + j]);
    for (int i = 0; i < static_cast<int>(e.engine_words.size()); ++i) {
        const auto reg = awe::InitArrayAddress(i);
        e.engine_words[i] = peek.Emu(reg.pointer, reg.data_port);
    }
    return e;
}

} // namespace engine
