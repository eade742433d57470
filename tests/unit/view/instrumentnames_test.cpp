// What a strip names: the preset the engine plays (its own choice of bank), the user bank's
// where it has one, the ROM's otherwise, the kit on channel 10, by the card's emulation.
#include "view/instrumentnames.h"

#include <gtest/gtest.h>

namespace {

TEST(InstrumentLabel, NamesByBankEmulationAndChannel) {
    card::ManagerStatus card;
    card::UserBankStatus user;
    user.bank = 2;
    user.names.assign(128, "");
    user.names[5] = "My Pad";
    card.banks.push_back(user);
    struct Row {
        std::uint16_t emulation;
        int channel, bank, program;
        const char* name;
    };
    const Row rows[] = {
        {0, 0, 0, 0, "Acoustic Grand Piano"},
        {0, 0, 2, 5, "My Pad"},           // the user bank's preset
        {0, 0, 2, 6, "Harpsichord"},      // a user bank without one: the ROM's, as played
        {0, 0, 8, 4, "Electric Piano 1"}, // GM plays bank 0 whatever the bank select
        {1, 0, 16, 7, "Clavi"},           // GS: no variation there, its capital tone
        {0, 9, 0, 0, "Standard Kit"},     // GM: its one kit whatever the program
        {0, 9, 0, 25, "Standard Kit"},
        {1, 9, 0, 25, "TR-808 Kit"},     // GS kits
        {1, 9, 0, 3, "Standard Kit"},    // GS falls back to the standard kit
        {1, 0, 8, 4, "Detuned EP 1"},    // a GS variation
        {3, 0, 0, 0, "(no instrument)"}, // User Synth: the ROM is off
        {3, 9, 0, 0, "Drum kit 1"},
    };
    for (const Row& r : rows) {
        card.emulation = r.emulation;
        EXPECT_EQ(view::InstrumentLabel(card, r.channel, r.bank, r.program), r.name)
            << r.emulation << " " << r.channel << " " << r.bank << " " << r.program;
    }
}

} // namespace
