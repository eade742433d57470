#pragma once
// The effects engine as one deliverable holds it: exactly one current custom reverb block and
// one current custom chorus block (zero at load), and the equalizer's initialisation array,
// which keeps the last setting applied. Every write goes to the card through the deliverable's
// ports. MERIDOLA's context owns one, each loaded QUINTARO one, the card's power-on a short-lived
// one of its own.
#include "access/cardports.h"
#include "access/emu8000.h"

namespace awe {

class EffectsEngine {
public:
    explicit EffectsEngine(const CardPorts& ports) : ports_(ports) {}
    EffectsEngine(const EffectsEngine&) = delete;
    EffectsEngine& operator=(const EffectsEngine&) = delete;

    ReverbParameterBlock CustomReverb{};
    ChorusParameterBlock CustomChorus{};
    const InitArray& EqInitArray() const { return eq_init_array_; }
    const CardPorts& Ports() const { return ports_; }

    // Types outside 0..7 and equalizer settings outside 0..11 write nothing.
    void ApplyReverbPreset(int type);
    void ApplyChorusPreset(int type);
    // Into the custom block; no chip access.
    void CopyReverbPreset(int type);
    void CopyChorusPreset(int type);
    void ApplyCustomReverb();
    void ApplyCustomChorus();
    // Patches the array with the setting's words and writes it whole.
    void ApplyEmuEqualizer(int bass, int treble);
    void ResetEffectsEngine();

    // What a driver does when it takes the card over: the engine reset with the array as it
    // is (flat at load), the flat equalizer, then the power-on chorus and reverb.
    void Initialise();

private:
    const CardPorts& ports_;
    InitArray eq_init_array_ = kEqInitArrayAtLoad;
};

} // namespace awe
