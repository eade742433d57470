/*
 * Lists the presets to try for a program change: the user bank first, then the ROM entries the
 * emulation permits, from the most specific to the general fallback.
 */
#include "programs/awe32engine/bankchoice.h"

namespace engine {

PresetCandidateList PresetCandidates(card::Emulation emulation, int channel, int requested_bank,
                                     int program, int mt32_bank) {
    PresetCandidateList list;
    list.push_back({PresetSource::UserBank, requested_bank, program});
    const bool drums = channel == kDrumChannel;
    switch (emulation) {
    case card::Emulation::UserSynth:
        break;
    case card::Emulation::GeneralMidi:
        if (drums)
            list.push_back({PresetSource::Rom, kDrumBank, 0});
        else
            list.push_back({PresetSource::Rom, 0, program});
        break;
    case card::Emulation::RolandGs:
        // The requested bank plays no part for ROM drums: program 40 tries ROM bank 128 program
        // 40, then program 0.
        if (drums) {
            list.push_back({PresetSource::Rom, kDrumBank, program});
            list.push_back({PresetSource::Rom, kDrumBank, 0});
        } else {
            // Bank 0 is left to the next push, so it is not tried twice. Bank 8 gives user 8, ROM
            // 8, ROM 0: three entries, which fill the list's array.
            if (requested_bank != 0)
                list.push_back({PresetSource::Rom, requested_bank, program});
            list.push_back({PresetSource::Rom, 0, program});
        }
        break;
    case card::Emulation::Mt32:
        if (drums) {
            list.push_back({PresetSource::Rom, kDrumBank, 127}); // the MT-32 kit of a GS font
            list.push_back({PresetSource::Rom, kDrumBank, 0});
        } else {
            if (mt32_bank >= 0)
                list.push_back({PresetSource::Rom, mt32_bank, program});
            list.push_back({PresetSource::Rom, 0, program});
        }
        break;
    }
    return list;
}

} // namespace engine
