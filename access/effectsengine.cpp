/*
 * Sends effects settings to the card by one of two ways, looked up again at each change: the bus's
 * CardEffects object if it has one, else direct writes to the EMU8000's registers. Range checks
 * come first, so a refused type or setting reaches neither way. The equalizer array is the state
 * that outlives a change: ApplyEmuEqualizer patches it and the reset sends it as it then stands.
 * Initialise depends on its order of calls, since sending that array also writes chorus and reverb
 * registers.
 */
#include "access/effectsengine.h"

namespace awe {

namespace {

// One reset waits this long for the engine's delay lines to empty.
constexpr std::uint16_t kResetWaitSamples = 1024;

bool ValidReverbType(int type) {
    return type >= 0 && type < kReverbTypes;
}
bool ValidChorusType(int type) {
    return type >= 0 && type < kChorusTypes;
}
bool ValidSetting(int setting) {
    return setting >= 0 && setting < kEqualizerSettings;
}

} // namespace

void EffectsEngine::ApplyReverbPreset(int type) {
    if (!ValidReverbType(type))
        return;
    if (platform::CardEffects* effects = ports_.Bus().Effects())
        effects->SelectReverb(type);
    else
        WriteReverbBlock(ports_, kReverbPresets[type]);
}

void EffectsEngine::ApplyChorusPreset(int type) {
    if (!ValidChorusType(type))
        return;
    if (platform::CardEffects* effects = ports_.Bus().Effects())
        effects->SelectChorus(type);
    else
        WriteChorusBlock(ports_, kChorusPresets[type]);
}

void EffectsEngine::CopyReverbPreset(int type) {
    if (ValidReverbType(type))
        CustomReverb = kReverbPresets[type];
}

void EffectsEngine::CopyChorusPreset(int type) {
    if (ValidChorusType(type))
        CustomChorus = kChorusPresets[type];
}

void EffectsEngine::ApplyCustomReverb() {
    if (platform::CardEffects* effects = ports_.Bus().Effects())
        effects->LoadReverb(CustomReverb.words);
    else
        WriteReverbBlock(ports_, CustomReverb);
}

void EffectsEngine::ApplyCustomChorus() {
    if (platform::CardEffects* effects = ports_.Bus().Effects())
        effects->LoadChorus(CustomChorus.words, CustomChorus.dwords);
    else
        WriteChorusBlock(ports_, CustomChorus);
}

void EffectsEngine::ApplyEmuEqualizer(int bass, int treble) {
    if (!ValidSetting(bass) || !ValidSetting(treble))
        return;
    // Patched before the way is chosen, so EqInitArray() gives the last accepted setting even when
    // CardEffects does the work.
    eq_init_array_ = WithEqualizer(eq_init_array_, EncodeEqualizer(bass, treble));
    if (platform::CardEffects* effects = ports_.Bus().Effects()) {
        effects->SetEqualizer(bass, treble);
        return;
    }
    EmuSendInitArray(ports_, eq_init_array_, false);
    EmuWriteWord(ports_, 0x04, kDataPort1, 0x003F);
}

void EffectsEngine::ResetEffectsEngine() {
    // A card whose driver owns the registers had its engine reset by that driver.
    if (ports_.Bus().Effects())
        return;
    EmuSendInitArray(ports_, BaseInitArray, false);
    EmuWaitSamples(ports_, kResetWaitSamples);
    EmuSendInitArray(ports_, BaseInitArray, true);
    // Register 1 of channels 0..19 cleared.
    for (std::uint16_t c = 0; c < 20; ++c)
        EmuWriteDword(ports_, static_cast<std::uint16_t>(0x20 + c), kDataPort1, 0);
    EmuSendInitArray(ports_, eq_init_array_, true);
    // The chorus modulation registers to rest.
    EmuWriteDword(ports_, 0x29, kDataPort1, 0);
    // The four modulation values equal Chorus 3's dwords. They must follow the loop above, which
    // zeroes pointers 0x20..0x33, these four among them.
    EmuWriteDword(ports_, 0x2A, kDataPort1, 0x83);
    EmuWriteDword(ports_, 0x2D, kDataPort1, 0x8000);
    EmuWriteDword(ports_, 0x2E, kDataPort1, 0);
    EmuSendInitArray(ports_, eq_init_array_, false);
}

void EffectsEngine::Initialise() {
    ResetEffectsEngine();
    ApplyEmuEqualizer(kFlatEqualizer, kFlatEqualizer);
    // By direct access the equalizer has just rewritten the reverb registers and the first three
    // chorus registers with its array's words; presets sent before it would be lost.
    ApplyChorusPreset(kPowerOnChorusType);
    ApplyReverbPreset(kPowerOnReverbType);
}

} // namespace awe
