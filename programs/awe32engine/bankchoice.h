#pragma once
// Which preset a channel's bank select and program change reach, as the card's emulation
// decides: the candidates in order, the first that a loaded SoundFont has wins.
#include "card/romnames.h"

#include <algorithm>

#include <array>
#include <vector>

namespace engine {

enum class PresetSource { UserBank, Rom };

struct PresetCandidate {
    PresetSource source;
    int bank;
    int program;
    friend bool operator==(const PresetCandidate&, const PresetCandidate&) = default;
};

inline constexpr int kDrumBank = 128; // where a General MIDI SoundFont keeps its drum kits
inline constexpr int kDrumChannel = 9;

// At most three candidates, held in place: the audio thread asks at every program change.
class PresetCandidateList {
public:
    void push_back(const PresetCandidate& c) { items_[size_++] = c; }
    const PresetCandidate* begin() const { return items_.data(); }
    const PresetCandidate* end() const { return items_.data() + size_; }
    std::size_t size() const { return size_; }
    friend bool operator==(const PresetCandidateList& a, const std::vector<PresetCandidate>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::array<PresetCandidate, 3> items_{};
    std::size_t size_ = 0;
};

// `requested_bank` is the channel's last bank select (controller 0), `mt32_bank` the bank of
// the ROM's SoundFont that holds MT-32 sounds, -1 when it has none. An empty list: silence.
//  - a user bank loaded at the requested bank plays, in every emulation;
//  - General MIDI: bank 0; drums on channel 10 from the drum bank;
//  - GS: the variation bank, else its capital tone in bank 0; drum kits by program, else kit 0;
//  - MT-32: the MT-32 bank, else the General MIDI sounds;
//  - User synth: user banks only.
// Audio thread: safe (no allocation).
PresetCandidateList PresetCandidates(card::Emulation emulation, int channel, int requested_bank,
                                     int program, int mt32_bank);

} // namespace engine
