#include "programs/awe32engine/effectmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// FluidSynth reverb for each built-in type, measured against the card's tail to -60 dB
// (Room 1 about 0.5 s, Hall 1 1.8 s, Hall 2 2.6 s). What FluidSynth cannot match: the card's
// early reflections (its words 0 to 11 place them; FluidSynth's comb filters have none of
// their own), and the delay types, which are echoes here.
struct ReverbRow {
    double room_size, damping, width, level;
    bool echo, panning;
    double echo_ms, echo_feedback;
};
constexpr std::array<ReverbRow, awe::kReverbTypes> kReverbRows{{
    {0.40, 0.50, 0.6, 0.50, false, false, 0, 0},     // Room 1
    {0.50, 0.45, 0.7, 0.55, false, false, 0, 0},     // Room 2
    {0.60, 0.40, 0.8, 0.60, false, false, 0, 0},     // Room 3
    {0.80, 0.30, 1.0, 0.70, false, false, 0, 0},     // Hall 1
    {0.88, 0.25, 1.0, 0.75, false, false, 0, 0},     // Hall 2
    {0.75, 0.05, 1.0, 0.70, false, false, 0, 0},     // Plate: bright, little damping
    {0.20, 0.20, 1.0, 0.60, true, false, 250, 0.35}, // Delay
    {0.20, 0.20, 1.0, 0.60, true, true, 250, 0.35},  // Panning Delay: left, right, left...
}};
static_assert(kReverbRows.size() == awe::kReverbTypes);

// The words that tell a custom variation's character from its type's: word 12 (with 13) is the
// tail's feedback, word 14 (with 15) its high-frequency damping, word 16 the reverb's output
// level. A custom block scales its type's FluidSynth values by how far these words move.
constexpr int kFeedbackWord = 12;
constexpr int kDampingWord = 14;
constexpr int kLevelWord = 16;

// FluidSynth chorus for each built-in type. The card's words: word 0's low byte is the
// feedback (FluidSynth's chorus has none: not matched, apart from fewer voices for the
// feedback types), word 2's low byte the LFO depth, the second 32-bit word the LFO rate in
// 44100/2^24 Hz. The first 32-bit word is a right-channel delay in 1/256 samples (40 ms for
// the two delay types): FluidSynth's chorus has no fixed delay, so these are heard as a
// slow, shallow chorus.
struct ChorusRow {
    int voices;
    double level;
    int waveform;
};
constexpr std::array<ChorusRow, awe::kChorusTypes> kChorusRows{{
    {3, 2.0, 0}, // Chorus 1
    {3, 2.0, 0}, // Chorus 2
    {4, 2.0, 0}, // Chorus 3
    {4, 2.2, 0}, // Chorus 4
    {2, 2.4, 1}, // Feedback
    {1, 2.4, 1}, // Flanger
    {1, 1.6, 0}, // Short Delay
    {1, 2.0, 0}, // Delay+Feedback
}};
static_assert(kChorusRows.size() == awe::kChorusTypes);

double Clamp(double v, double low, double high) {
    return std::min(high, std::max(low, v));
}

double LowByte(std::uint16_t word) {
    return static_cast<double>(word & 0xFF);
}

// The ratio of a word's low byte in the block to its type's, kept sane for a zero byte.
double Ratio(std::uint16_t value, std::uint16_t reference) {
    return (LowByte(value) + 8.0) / (LowByte(reference) + 8.0);
}

// A block of zeros is no setting anyone made: the card was never written (its power-on
// writes every effect register). It is heard as the card plays after power-on.
template <typename Block> bool AllZero(const Block& block) {
    return block == Block{};
}

// Equally near types: the power-on type when it is one of them, else the first.
bool Better(int same, int type, int best_same, int best, int power_on_type) {
    if (same != best_same)
        return same > best_same;
    return type == power_on_type && best != power_on_type;
}

// How far a setting lies from the flat middle: a tie goes to the nearest, never to an end.
int FromFlat(int bass, int treble) {
    return std::abs(bass - awe::kFlatEqualizer) + std::abs(treble - awe::kFlatEqualizer);
}

} // namespace

int NearestReverbType(const awe::ReverbParameterBlock& block) {
    int best = 0, best_same = -1;
    for (int type = 0; type < awe::kReverbTypes; ++type) {
        int same = 0;
        for (std::size_t i = 0; i < block.words.size(); ++i)
            same += block.words[i] == awe::kReverbPresets[type].words[i];
        if (Better(same, type, best_same, best, awe::kPowerOnReverbType)) {
            best_same = same;
            best = type;
        }
    }
    return best;
}

int NearestChorusType(const awe::ChorusParameterBlock& block) {
    int best = 0, best_same = -1;
    for (int type = 0; type < awe::kChorusTypes; ++type) {
        const auto& preset = awe::kChorusPresets[type];
        int same = 0;
        for (std::size_t i = 0; i < block.words.size(); ++i)
            same += block.words[i] == preset.words[i];
        for (std::size_t i = 0; i < 2; ++i) // the last two 32-bit words are the same in all
            same += block.dwords[i] == preset.dwords[i];
        if (Better(same, type, best_same, best, awe::kPowerOnChorusType)) {
            best_same = same;
            best = type;
        }
    }
    return best;
}

ReverbSettings MapReverb(const awe::ReverbParameterBlock& registers) {
    const awe::ReverbParameterBlock& block =
        AllZero(registers) ? awe::kReverbPresets[awe::kPowerOnReverbType] : registers;
    ReverbSettings s;
    s.type = NearestReverbType(block);
    const ReverbRow& row = kReverbRows[s.type];
    const auto& base = awe::kReverbPresets[s.type].words;
    const auto& w = block.words;
    // A longer feedback word gives a larger room; a larger damping word a duller tail.
    s.room_size =
        Clamp(row.room_size * std::sqrt(Ratio(w[kFeedbackWord], base[kFeedbackWord])), 0.0, 1.0);
    s.damping = Clamp(row.damping * Ratio(w[kDampingWord], base[kDampingWord]), 0.0, 1.0);
    s.width = row.width;
    s.level = Clamp(row.level * Ratio(w[kLevelWord], base[kLevelWord]), 0.0, 1.0);
    s.echo = row.echo;
    s.echo_panning = row.panning;
    s.echo_ms = row.echo_ms;
    s.echo_feedback = row.echo_feedback;
    return s;
}

ChorusSettings MapChorus(const awe::ChorusParameterBlock& registers) {
    const awe::ChorusParameterBlock& block =
        AllZero(registers) ? awe::kChorusPresets[awe::kPowerOnChorusType] : registers;
    ChorusSettings s;
    s.type = NearestChorusType(block);
    const ChorusRow& row = kChorusRows[s.type];
    s.voices = row.voices;
    s.waveform = row.waveform;
    s.level = row.level;
    // Rate: 44100 / 2^24 Hz a unit (0.29 to 1.0 Hz for the built-in types); FluidSynth takes
    // 0.1 to 5 Hz.
    s.speed_hz = Clamp(static_cast<double>(block.dwords[1]) * 44100.0 / 16777216.0, 0.1, 5.0);
    // Depth: the low byte of word 2, a tenth of a millisecond a unit (4.4 ms for Chorus 1).
    s.depth_ms = Clamp(LowByte(block.words[2]) / 10.0, 0.0, 25.0);
    return s;
}

EqualizerSetting DecodeEqualizer(const awe::InitArray& registers) {
    // Each setting's words as the access layer's encoder makes them: no table written twice.
    EqualizerSetting best{awe::kFlatEqualizer, awe::kFlatEqualizer};
    int best_same = -1;
    for (int bass = 0; bass < awe::kEqualizerSettings; ++bass)
        for (int treble = 0; treble < awe::kEqualizerSettings; ++treble) {
            int same = 0;
            for (const awe::EqualizerWord& w : awe::EncodeEqualizer(bass, treble))
                same += registers[w.index] == w.value;
            if (same > best_same ||
                (same == best_same && FromFlat(bass, treble) < FromFlat(best.bass, best.treble))) {
                best_same = same;
                best = {bass, treble};
            }
        }
    return best;
}

double EqualizerGainDb(int setting) {
    return 2.0 * (std::clamp(setting, 0, awe::kEqualizerSettings - 1) - 5);
}

MixerLevels DecodeMixer(std::uint8_t master, std::uint8_t midi, std::uint8_t gain,
                        std::uint8_t treble, std::uint8_t bass) {
    MixerLevels m;
    m.master = master >> 3;
    m.midi = midi >> 3;
    const int g = gain >> 6; // bits 7..6
    m.gain = 1 << g;
    m.treble = treble >> 4;
    m.bass = bass >> 4;
    return m;
}

double MixerAmplitude(const MixerLevels& levels) {
    if (levels.master == 0 || levels.midi == 0)
        return 0.0;
    // -62..0 dB in 2 dB steps for each volume.
    const double db = 2.0 * (levels.master - 31) + 2.0 * (levels.midi - 31);
    return std::pow(10.0, db / 20.0) * levels.gain;
}

double ToneGainDb(int setting) {
    return 2.0 * (std::clamp(setting, 0, 15) - 8);
}

} // namespace engine
