/*
 * Sends the context's settings to its effects engine in a fixed order, equalizer, chorus, then
 * reverb; an index past the built-in types selects the custom block.
 */
#include "station/midieq.h"

#include "access/effectsengine.h"

namespace station {

void ApplyMidiEqualizer(AppContext& ctx) {
    awe::EffectsEngine& effects = ctx.Effects;
    effects.ApplyEmuEqualizer(ctx.EqBass, ctx.EqTreble);
    if (ctx.ChorusVariation > awe::kChorusTypes - 1)
        effects.ApplyCustomChorus();
    else
        effects.ApplyChorusPreset(ctx.ChorusVariation);
    if (ctx.ReverbVariation > awe::kReverbTypes - 1)
        effects.ApplyCustomReverb();
    else
        effects.ApplyReverbPreset(ctx.ReverbVariation);
}

} // namespace station
