/*
 * Checks the tables that give an instrument its ROM name from the emulation, bank and program.
 * Unknown combinations must give an empty name and not a failure, which the manager passes on as a
 * program without a name. Single names are compared at the edges of the tables, and a sweep over
 * bank 0 then looks for gaps.
 */
#include "card/romnames.h"

#include <gtest/gtest.h>

namespace {

using card::Emulation;
using card::RomInstrumentName;

TEST(RomNames, EmulationNamesInListOrder) {
    EXPECT_EQ(card::EmulationName(0), "General MIDI");
    EXPECT_EQ(card::EmulationName(1), "Roland GS");
    EXPECT_EQ(card::EmulationName(2), "MT 32");
    EXPECT_EQ(card::EmulationName(3), "User Synth");
    // One past the last emulation gives an empty name.
    EXPECT_EQ(card::EmulationName(4), "");
}

// The empty names mark the limits: a bank that the emulation lacks, a program without a variation
// in an existing bank, and program 128.
TEST(RomNames, EachEmulationNamesItsOwnBanks) {
    struct Case {
        Emulation emulation;
        std::uint16_t bank, program;
        const char* name;
    } cases[] = {
        {Emulation::GeneralMidi, 0, 0, "Acoustic Grand Piano"},
        {Emulation::GeneralMidi, 0, 127, "Gunshot"},
        {Emulation::GeneralMidi, 8, 0, ""}, // no variation banks
        {Emulation::RolandGs, 0, 40, "Violin"},
        {Emulation::RolandGs, 8, 0, "Piano 1w"},
        {Emulation::RolandGs, 16, 4, "E.Piano 1w"},
        {Emulation::RolandGs, 32, 24, "Nylon Gt.2"},
        {Emulation::RolandGs, 9, 125, "Burst Noise"},
        {Emulation::RolandGs, 8, 7, ""}, // a capital tone without variation
        {Emulation::RolandGs, 127, 0, ""},
        {Emulation::Mt32, 0, 0, "AcouPiano1"},
        {Emulation::Mt32, 0, 127, "JungleTune"},
        {Emulation::Mt32, 8, 0, ""},
        {Emulation::UserSynth, 0, 0, ""},
        {Emulation::GeneralMidi, 0, 128, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RomInstrumentName(c.emulation, c.bank, c.program), c.name)
            << "emulation " << static_cast<int>(c.emulation) << " bank " << c.bank << " program "
            << c.program;
}

TEST(RomNames, BankZeroIsFullUnderTheRomEmulations) {
    // UserSynth is left out because it has no ROM names.
    for (Emulation e : {Emulation::GeneralMidi, Emulation::RolandGs, Emulation::Mt32})
        for (std::uint16_t p = 0; p < 128; ++p) {
            auto name = RomInstrumentName(e, 0, p);
            EXPECT_FALSE(name.empty()) << "program " << p;
            // 254 characters and the terminating zero fit a text buffer of 255 bytes.
            EXPECT_LE(name.size(), 254u);
        }
}

} // namespace
