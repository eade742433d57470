#pragma once
// MixerObj, one mixer preset: the eight mixer values in their fixed order, which MIXER.DAT
// records and mixer configuration messages share.
#include <QMetaType>

#include <array>
#include <cstdint>

namespace mixer {

enum MixerValue : std::size_t {
    kMasterVolume,
    kMasterTreble,
    kMasterBass,
    kVoiceVolume,
    kMidiVolume,
    kEqTreble,
    kEqBass,
    kGainFactor,
    kMixerValueCount
};

inline constexpr std::array<std::uint8_t, kMixerValueCount> kMixerValueMax{31, 15, 15, 31,
                                                                           31, 11, 11, 8};

struct MixerObj {
    std::array<std::uint8_t, kMixerValueCount> values{};
    friend bool operator==(const MixerObj&, const MixerObj&) = default;
};

// The gain factor one step up (1, 2, 4, 8) or down; it stays at the ends.
std::uint8_t GainUp(std::uint8_t factor);
std::uint8_t GainDown(std::uint8_t factor);

// A preset as a damaged file may hold it, brought into range: a level above its range takes
// the top of the range; a gain that is not 1, 2, 4 or 8 takes the largest factor not above
// it (1 for 0).
MixerObj Sanitized(const MixerObj& preset);

} // namespace mixer

Q_DECLARE_METATYPE(mixer::MixerObj)
