/*
 * Finds the name to show for a channel's program by walking the engine's candidates in their order
 * and taking the first that has a name. CandidateName looks each one up in a loaded user bank, the
 * ROM drum kits or the ROM instruments.
 */
#include "view/instrumentnames.h"

#include "card/romnames.h"
#include "programs/awe32engine/bankchoice.h"
#include "view/channelmodel.h"

namespace view {

namespace {

// The name of one of the engine's candidates; empty where the card has nothing there.
std::string CandidateName(const card::ManagerStatus& card, card::Emulation emulation,
                          const engine::PresetCandidate& c) {
    const auto program = static_cast<std::uint16_t>(c.program);
    if (c.source == engine::PresetSource::UserBank) {
        // A bank too short for the program is passed over. An empty result sends InstrumentLabel
        // on to the next candidate.
        for (const auto& user : card.banks)
            if (user.bank == c.bank && program < user.names.size())
                return user.names[program];
        return {};
    }
    if (c.bank == engine::kDrumBank)
        return std::string(card::RomDrumKitName(emulation, program));
    return std::string(
        card::RomInstrumentName(emulation, static_cast<std::uint16_t>(c.bank), program));
}

} // namespace

std::string InstrumentLabel(const card::ManagerStatus& card, int channel, int bank, int program) {
    // Out of range gives an empty label, not the fallback text below.
    if (program < 0 || program > 127 || bank < 0 || bank > 127)
        return {};
    const auto emulation = static_cast<card::Emulation>(card.emulation);
    // The preset the engine plays: its own choice, candidate by candidate.
    for (const engine::PresetCandidate& c :
         engine::PresetCandidates(emulation, channel, bank, program, -1)) {
        const std::string name = CandidateName(card, emulation, c);
        if (!name.empty())
            return name;
    }
    // Nothing had a name. Programs are shown from 1, so program 0 gives "Drum kit 1".
    return channel == kDrumChannel ? "Drum kit " + std::to_string(program + 1)
                                   : std::string("(no instrument)");
}

} // namespace view
