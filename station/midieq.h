#pragma once
// The MIDI digital equalizer of the mixer panel, applied to the EMU8000.
#include "station/context.h"

namespace station {

// Writes the equalizer from ctx.EqBass and ctx.EqTreble, then applies the selected chorus and
// the selected reverb again over it (custom above entry 7, built-in otherwise).
void ApplyMidiEqualizer(AppContext& ctx);

} // namespace station
