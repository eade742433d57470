/*
 * Writes the equalizer first and the chorus and reverb after it, because the selected effects have
 * to be applied again over the equalizer's settings.
 */
#include "station/midieq.h"

#include "access/emu8000.h"

namespace station {

void ApplyMidiEqualizer(AppContext& ctx) {
    awe::ApplyEmuEqualizer(ctx.EqBass, ctx.EqTreble);
    if (ctx.ChorusVariation > awe::kChorusTypes - 1)
        awe::ApplyCustomChorus();
    else
        awe::ApplyChorusPreset(ctx.ChorusVariation);
    if (ctx.ReverbVariation > awe::kReverbTypes - 1)
        awe::ApplyCustomReverb();
    else
        awe::ApplyReverbPreset(ctx.ReverbVariation);
}

} // namespace station
