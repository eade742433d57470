#pragma once
// The effects of a card that its operating-system driver owns: reverb, chorus and equalizer
// reached as whole operations, because the driver alone writes the chip's registers. A bus
// offers it (PortBus::Effects) when the card behind it is such a card; the effects engine
// then calls it instead of writing registers.
#include <array>
#include <cstdint>

namespace platform {

class CardEffects {
public:
    virtual ~CardEffects() = default;
    // One of the eight built-in types, 0..7.
    virtual void SelectReverb(int type) = 0;
    virtual void SelectChorus(int type) = 0;
    // A variation of its own: the 28 reverb register words; the chorus's three words and four
    // 32-bit registers, in the effects engine's register order.
    virtual void LoadReverb(const std::array<std::uint16_t, 28>& words) = 0;
    virtual void LoadChorus(const std::array<std::uint16_t, 3>& words,
                            const std::array<std::uint32_t, 4>& dwords) = 0;
    // Equalizer settings 0..11, 5 flat.
    virtual void SetEqualizer(int bass, int treble) = 0;
};

} // namespace platform
