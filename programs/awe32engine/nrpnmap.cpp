#include "programs/awe32engine/nrpnmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fluidsynth.h>

namespace engine {

namespace {

// How a parameter's value becomes a generator offset.
enum class Unit {
    DelayMs,      // 0..5900 ms of delay: timecents above the SoundFont default (1 ms)
    TimeMs,       // attack, hold, decay, release in ms: timecents above 1 ms
    LfoFreq,      // 0..127, 0.084 Hz a step: cents above the default 8.176 Hz
    EnvSustain,   // 0..127, 0.75 dB a step below full: attenuation in centibels
    ModSustain,   // 0..127 of full: the modulation envelope's decrease in 0.1 %
    Cents,        // cents as they are
    PitchDepth,   // -127..127, 9.375 cents a step
    VolumeDepth,  // 0..127, 0.1875 dB a step: centibels
    CutoffHz,     // 0..127: 100 Hz + 62 Hz a step, as cents below the open filter (13500)
    Resonance,    // 0..127 up to 22 dB: centibels
    FilterDepth,  // -127..127, 56.25 cents a step
    SendPermille, // 0..255 of full send: 0.1 % units
};

struct NrpnRow {
    int generator;
    Unit unit;
    int low, high;
};

// Index = the NRPN number; LFO1 is the modulation LFO, LFO2 the vibrato LFO, Env1 the
// modulation (pitch and filter) envelope, the second "Env1" group (10..15) the volume envelope.
constexpr std::array<NrpnRow, kCardNrpnCount> kRows{{
    {GEN_MODLFODELAY, Unit::DelayMs, 0, 5900},            // 0 LFO1 delay
    {GEN_MODLFOFREQ, Unit::LfoFreq, 0, 127},              // 1 LFO1 freq
    {GEN_VIBLFODELAY, Unit::DelayMs, 0, 5900},            // 2 LFO2 delay
    {GEN_VIBLFOFREQ, Unit::LfoFreq, 0, 127},              // 3 LFO2 freq
    {GEN_MODENVDELAY, Unit::DelayMs, 0, 5900},            // 4 Env1 delay
    {GEN_MODENVATTACK, Unit::TimeMs, 0, 5940},            // 5 Env1 attack
    {GEN_MODENVHOLD, Unit::TimeMs, 0, 8191},              // 6 Env1 hold
    {GEN_MODENVDECAY, Unit::TimeMs, 0, 5940},             // 7 Env1 decay
    {GEN_MODENVSUSTAIN, Unit::ModSustain, 0, 127},        // 8 Env1 sustain
    {GEN_MODENVRELEASE, Unit::TimeMs, 0, 5940},           // 9 Env1 release
    {GEN_VOLENVDELAY, Unit::DelayMs, 0, 5900},            // 10 Env2 delay
    {GEN_VOLENVATTACK, Unit::TimeMs, 0, 5940},            // 11 Env2 attack
    {GEN_VOLENVHOLD, Unit::TimeMs, 0, 8191},              // 12 Env2 hold
    {GEN_VOLENVDECAY, Unit::TimeMs, 0, 5940},             // 13 Env2 decay
    {GEN_VOLENVSUSTAIN, Unit::EnvSustain, 0, 127},        // 14 Env2 sustain
    {GEN_VOLENVRELEASE, Unit::TimeMs, 0, 5940},           // 15 Env2 release
    {GEN_FINETUNE, Unit::Cents, -8192, 8191},             // 16 Initial pitch
    {GEN_MODLFOTOPITCH, Unit::PitchDepth, -127, 127},     // 17 LFO1 to pitch
    {GEN_VIBLFOTOPITCH, Unit::PitchDepth, -127, 127},     // 18 LFO2 to pitch
    {GEN_MODENVTOPITCH, Unit::PitchDepth, -127, 127},     // 19 Env1 to pitch
    {GEN_MODLFOTOVOL, Unit::VolumeDepth, 0, 127},         // 20 LFO1 to volume
    {GEN_FILTERFC, Unit::CutoffHz, 0, 127},               // 21 Initial cutoff
    {GEN_FILTERQ, Unit::Resonance, 0, 127},               // 22 Initial resonance
    {GEN_MODLFOTOFILTERFC, Unit::FilterDepth, 0, 127},    // 23 LFO1 to filter
    {GEN_MODENVTOFILTERFC, Unit::FilterDepth, -127, 127}, // 24 Env1 to filter
    {GEN_CHORUSSEND, Unit::SendPermille, 0, 255},         // 25 Chorus
    {GEN_REVERBSEND, Unit::SendPermille, 0, 255},         // 26 Reverb
}};

// Timecents of a time in ms, measured from the SoundFont default of -12000 (1 ms).
float TimecentsAboveDefault(double ms) {
    const double seconds = std::max(ms, 1.0) / 1000.0;
    return static_cast<float>(1200.0 * std::log2(seconds) + 12000.0);
}

float Convert(Unit unit, int v) {
    switch (unit) {
    case Unit::DelayMs:
    case Unit::TimeMs:
        return TimecentsAboveDefault(v);
    case Unit::LfoFreq: {
        const double hz = std::max(0.084 * v, 0.001);
        return static_cast<float>(1200.0 * std::log2(hz / 8.176));
    }
    case Unit::EnvSustain:
        return static_cast<float>((127 - v) * 7.5);
    case Unit::ModSustain:
        return static_cast<float>((127 - v) * 1000.0 / 127.0);
    case Unit::Cents:
        return static_cast<float>(v);
    case Unit::PitchDepth:
        return static_cast<float>(v * 9.375);
    case Unit::VolumeDepth:
        return static_cast<float>(v * 1.875);
    case Unit::CutoffHz: {
        const double hz = 100.0 + 62.0 * v;
        return static_cast<float>(1200.0 * std::log2(hz / 8.176) - 13500.0);
    }
    case Unit::Resonance:
        return static_cast<float>(v * 220.0 / 127.0);
    case Unit::FilterDepth:
        return static_cast<float>(v * 56.25);
    case Unit::SendPermille:
        return static_cast<float>(v * 1000.0 / 255.0);
    }
    return 0;
}

} // namespace

std::optional<GeneratorOffset> CardNrpnOffset(int index, int value) {
    if (index < 0 || index >= kCardNrpnCount)
        return std::nullopt;
    const NrpnRow& row = kRows[index];
    const int v = std::clamp(value, row.low, row.high);
    return GeneratorOffset{row.generator, Convert(row.unit, v)};
}

} // namespace engine
