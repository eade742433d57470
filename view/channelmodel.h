#pragma once
// The sixteen channels as the card's MIDI tells them: program and bank, the controllers a
// player sees, pitch bend and the keys held. Fed every message the card receives, in order;
// a pure model, without the card or Qt.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace view {

inline constexpr int kChannels = 16;
inline constexpr int kDrumChannel = 9; // channel 10
// A strip stays lit this long after its last note-on, so a short note is seen.
inline constexpr std::uint64_t kLitAfterNoteNs = 150'000'000;

struct ChannelState {
    std::uint8_t program = 0;
    std::uint8_t bank = 0;         // bank select (MSB) as the last program change took it
    std::uint8_t bank_select = 0;  // CC 0 as sent, applied at the next program change
    std::uint8_t volume = 100;     // CC 7
    std::uint8_t pan = 64;         // CC 10
    std::uint8_t expression = 127; // CC 11
    std::uint8_t reverb = 40;      // CC 91
    std::uint8_t chorus = 0;       // CC 93
    bool sustain = false;          // CC 64 at 64 or above
    std::uint16_t bend = 8192;     // 0..16383, 8192 the centre
    std::bitset<128> held;         // keys down
    std::bitset<128> sustained;    // keys released while the pedal holds them
    std::uint64_t last_note_ns = 0;
    std::uint64_t notes = 0; // note-ons counted
    friend bool operator==(const ChannelState&, const ChannelState&) = default;
};

class ChannelModel {
public:
    // A short message: status in bits 0..7, data bytes above (the ring's packing).
    void ApplyShort(std::uint32_t message, std::uint64_t stamp_ns);
    // A long message: GM System On, GS Reset and XG System On reset every channel.
    void ApplyLong(const std::uint8_t* bytes, std::size_t length);
    // Every channel as after power-on.
    void Reset();

    const ChannelState& channel(int ch) const { return channels_[static_cast<std::size_t>(ch)]; }
    const std::array<ChannelState, kChannels>& channels() const { return channels_; }
    // Sounding: keys held or sustained, or a note begun within kLitAfterNoteNs of `now_ns`.
    bool Lit(int ch, std::uint64_t now_ns) const;

private:
    void ControlChange(ChannelState& c, int controller, int value);
    std::array<ChannelState, kChannels> channels_{};
};

// Whether a long message is one of the resets (GM System On, GS Reset, XG System On).
bool IsResetMessage(const std::uint8_t* bytes, std::size_t length);

} // namespace view
