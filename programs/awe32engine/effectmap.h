#pragma once
// What the card's registers mean to the FluidSynth engine: the effects engine's reverb and
// chorus blocks, its equalizer words and the mixer's levels, each read as the card holds them
// and turned into the synthesizer's parameters. Pure functions of register values.
#include "access/emu8000.h"

#include <array>
#include <cstdint>

namespace engine {

struct ReverbSettings {
    int type = 0; // the nearest built-in type, 0..7
    double room_size = 0.4;
    double damping = 0.5;
    double width = 0.6;
    double level = 0.5;
    // The two delay types are echoes of the reverb send: a delay line with feedback.
    bool echo = false;
    bool echo_panning = false; // the echo alternates between the channels
    double echo_ms = 0;
    double echo_feedback = 0;
    friend bool operator==(const ReverbSettings&, const ReverbSettings&) = default;
};

struct ChorusSettings {
    int type = 0; // the nearest built-in type, 0..7
    int voices = 3;
    double level = 2.0;
    double speed_hz = 0.3;
    double depth_ms = 4.0;
    int waveform = 0; // FluidSynth's FLUID_CHORUS_MOD_SINE or _TRIANGLE
    friend bool operator==(const ChorusSettings&, const ChorusSettings&) = default;
};

// A block of zeros (a card never written) maps as the power-on type's own block.
ReverbSettings MapReverb(const awe::ReverbParameterBlock& block);
ChorusSettings MapChorus(const awe::ChorusParameterBlock& block);

// The built-in type whose words the block shares most; on a tie the power-on type
// (awe::kPowerOnReverbType, kPowerOnChorusType) when it is one of the nearest, else the first.
int NearestReverbType(const awe::ReverbParameterBlock& block);
int NearestChorusType(const awe::ChorusParameterBlock& block);

struct EqualizerSetting {
    int bass = 5; // 0..11, as MERIDOLA's "MIDI Digital EQ" sliders set them
    int treble = 5;
    friend bool operator==(const EqualizerSetting&, const EqualizerSetting&) = default;
};
// The setting whose words (awe::EncodeEqualizer) the effects engine's 128 initialisation
// registers hold, by the order of awe::InitArrayAddress; the closest one when other writes
// changed some of them. Of equally close settings the one nearest the flat middle (5, 5), so
// registers that match no setting (a card never written) decode flat, never as an extreme.
EqualizerSetting DecodeEqualizer(const awe::InitArray& registers);
// The EMU equalizer's shelves: 2 dB a step, 5 flat (the setting the chip starts with).
double EqualizerGainDb(int setting);

struct MixerLevels {
    int master = 24; // 0..31
    int midi = 24;   // 0..31
    int gain = 1;    // 1, 2, 4, 8
    int treble = 8;  // 0..15
    int bass = 8;    // 0..15
    friend bool operator==(const MixerLevels&, const MixerLevels&) = default;
};
// Registers 0x30 (master), 0x34 (MIDI), 0x42 (gain), 0x44 (treble), 0x46 (bass), left channel,
// decoded as the mixer chip does.
MixerLevels DecodeMixer(std::uint8_t master, std::uint8_t midi, std::uint8_t gain,
                        std::uint8_t treble, std::uint8_t bass);
// The volume stages and the output gain as one amplitude factor; 0 when either volume is 0.
double MixerAmplitude(const MixerLevels& levels);
// The mixer's tone controls: 2 dB a step, 8 flat.
double ToneGainDb(int setting);

} // namespace engine
