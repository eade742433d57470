/*
 * Drives the EMU8000 register helpers and the effects engine against a recording bus and compares
 * what reaches the ports with expected sequences. The engine in the fixture is built on the port
 * object and that on the bus, so a call at the top ends as entries in one log. Tests read the raw
 * log where interrupt state and order matter, and the decoded register writes where pointer, data
 * port and value are enough. Anything the code reads from the chip has to be scripted before the
 * call, and a test with several steps clears the log between them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "tests/support/recordingbus.h"

#include <optional>
#include <vector>

namespace {

using testsupport::EmuRegisterWrite;
using testsupport::PortAccess;
using Kind = testsupport::PortAccess::Kind;

// GoogleTest builds a new fixture for every test, so each one starts with an empty log, the
// standard base port and an engine in its load state.
class Emu8000Test : public ::testing::Test {
protected:
    // The sequence one register write leaves on the bus.
    static std::vector<PortAccess> WordWrite(std::uint16_t pointer_port, std::uint16_t pointer,
                                             std::uint16_t data_port, std::uint16_t value) {
        // The last field is the interrupt state once the entry has taken effect: true from the
        // disabling entry on, false at the enabling one.
        return {{Kind::DisableInterrupts, 0, 0, true},
                {Kind::Out16, pointer_port, pointer, true},
                {Kind::Out16, data_port, value, true},
                {Kind::EnableInterrupts, 0, 0, false}};
    }

    // The writes EmuSendInitArray makes of `array`.
    static std::vector<EmuRegisterWrite> InitArrayWrites(const awe::InitArray& array, bool marked) {
        std::vector<EmuRegisterWrite> writes;
        for (int i = 0; i < 128; ++i) {
            const auto reg = awe::InitArrayAddress(i);
            // The condition groups as (marked && i % 2), so even entries go out unchanged in
            // either mode. A marked odd entry gains bit 15: 0x0030 becomes 0x8030.
            const std::uint16_t word = marked && i % 2 ? array[i] | 0x8000 : array[i];
            // The closing false marks a 16-bit register write; 32-bit ones carry true.
            writes.push_back({reg.pointer, reg.data_port, word, false});
        }
        return writes;
    }

    // Keep this declaration order: members are initialised from top to bottom, and each of the
    // next two is constructed from the one before it.
    testsupport::RecordingBus bus;
    awe::CardPorts ports{bus};
    awe::EffectsEngine effects{ports};
};

// The first two fields are what the caller passes, the last two the ports expected on the bus.
// Callers name data ports as they are for base 0x620; the difference to the real base is added on
// access.
struct PortCase {
    std::uint16_t base;
    std::uint16_t data_port;
    std::uint16_t pointer_port_used;
    std::uint16_t data_port_used;
};

TEST_F(Emu8000Test, WriteWordSendsPointerThenValueUnderDisabledInterrupts) {
    // With base 0x640 the shift is 0x20, so 0xA20 becomes 0xA40 and the pointer port 0xE22 becomes
    // 0xE42. Base 0x600 shifts the other way, to 0xA00 and 0xE02.
    const PortCase cases[] = {
        {0x620, 0xA20, 0xE22, 0xA20}, {0x620, 0xA22, 0xE22, 0xA22}, {0x640, 0xA20, 0xE42, 0xA40},
        {0x640, 0xA22, 0xE42, 0xA42}, {0x600, 0xA20, 0xE02, 0xA00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "base 0x" << c.base << " port 0x" << c.data_port);
        bus.Clear();
        ports.SetEmuBasePort(c.base);
        awe::EmuWriteWord(ports, 0x43, c.data_port, 0xB488);
        EXPECT_EQ(bus.Log(), WordWrite(c.pointer_port_used, 0x0043, c.data_port_used, 0xB488));
    }
}

TEST_F(Emu8000Test, WriteDwordMakesOnePointerWriteThenLowAndHighHalves) {
    awe::EmuWriteDword(ports, 0x2A, 0xA20, 0x83);
    // The high half goes to the data port plus 2, and is sent even when it is zero, as for 0x83
    // here. Both halves share one pointer write and one stretch with interrupts disabled, so
    // nothing can move the pointer between them.
    const std::vector<PortAccess> expected{{Kind::DisableInterrupts, 0, 0, true},
                                           {Kind::Out16, 0xE22, 0x002A, true},
                                           {Kind::Out16, 0xA20, 0x0083, true},
                                           {Kind::Out16, 0xA22, 0x0000, true},
                                           {Kind::EnableInterrupts, 0, 0, false}};
    EXPECT_EQ(bus.Log(), expected);

    bus.Clear();
    ports.SetEmuBasePort(0x640);
    // 0x0006E000 splits into 0xE000 for the low port and 0x0006 for the high one; both data ports
    // move with the base.
    awe::EmuWriteDword(ports, 0x29, 0xA20, 0x0006E000);
    const std::vector<PortAccess> moved{{Kind::DisableInterrupts, 0, 0, true},
                                        {Kind::Out16, 0xE42, 0x0029, true},
                                        {Kind::Out16, 0xA40, 0xE000, true},
                                        {Kind::Out16, 0xA42, 0x0006, true},
                                        {Kind::EnableInterrupts, 0, 0, false}};
    EXPECT_EQ(bus.Log(), moved);
}

TEST_F(Emu8000Test, ReadWordAnswersTheDataPortAfterThePointerWrite) {
    // The reading is queued before the call, because the helper takes it from the bus while it
    // runs.
    bus.Script(0xA22, {0x1234});
    EXPECT_EQ(awe::EmuReadWord(ports, 0x5D, 0xA22), 0x1234);
    const std::vector<PortAccess> expected{{Kind::DisableInterrupts, 0, 0, true},
                                           {Kind::Out16, 0xE22, 0x005D, true},
                                           {Kind::In16, 0xA22, 0x1234, true},
                                           {Kind::EnableInterrupts, 0, 0, false}};
    EXPECT_EQ(bus.Log(), expected);
}

TEST_F(Emu8000Test, ReadDwordReadsLowThenHighAfterOnePointerWrite) {
    // Each port has readings of its own, so swapped halves would give 0xE0000006 instead of
    // 0x0006E000.
    bus.Script(0xA20, {0xE000});
    bus.Script(0xA22, {0x0006});
    EXPECT_EQ(awe::EmuReadDword(ports, 0x29, 0xA20), 0x0006E000u);
    const std::vector<PortAccess> expected{{Kind::DisableInterrupts, 0, 0, true},
                                           {Kind::Out16, 0xE22, 0x0029, true},
                                           {Kind::In16, 0xA20, 0xE000, true},
                                           {Kind::In16, 0xA22, 0x0006, true},
                                           {Kind::EnableInterrupts, 0, 0, false}};
    EXPECT_EQ(bus.Log(), expected);
}

// One wait: it ends at the first reading whose distance from the starting one, taken modulo 65536,
// is at least the count.
struct WaitCase {
    const char* name;
    std::uint16_t count;
    std::vector<std::uint16_t> counter; // successive readings, the first is the start
    std::size_t reads;                  // readings taken before it returns
};

TEST_F(Emu8000Test, WaitSamplesPollsTheCounterModulo65536) {
    // In the plain case 0x04FF is 1023 samples past 0x0100, one short, and 0x0500 is exactly 1024,
    // so the fourth reading ends the wait. From 0xFF00 the target wraps to 0x0300: 0x02FF is again
    // 1023 away. The largest count needs a distance of 65535, which 0xFFFF misses by one from a
    // start of 0x0001 and 0x0000 reaches.
    const WaitCase cases[] = {
        {"plain", 1024, {0x0100, 0x0200, 0x04FF, 0x0500, 0x0600}, 4},
        {"wrap from 0xFF00", 1024, {0xFF00, 0xFFFF, 0x0000, 0x02FF, 0x0300, 0x0400}, 5},
        // Just past the start again is a short distance, not a long one.
        {"wrap, then near the start", 1024, {0xFF00, 0xFF10, 0x0100, 0x0300}, 4},
        {"zero still reads twice", 0, {0x1234, 0x1234}, 2},
        {"largest count", 0xFFFF, {0x0001, 0xFFFF, 0x0000}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        for (std::uint16_t v : c.counter)
            bus.Script(0xA22, {v});
        awe::EmuWaitSamples(ports, c.count);
        const auto reads = bus.Reads();
        // An exact count catches both a wait that stops a sample early and one that reads past its
        // target. It is an ASSERT so that a wrong count ends the test before the draining loop
        // below.
        ASSERT_EQ(reads.size(), c.reads);
        for (const auto& r : reads) {
            EXPECT_EQ(r.port, 0xA22);
            // Pointer write and reading belong to one masked stretch; otherwise an interrupt
            // handler could select another register in between.
            EXPECT_TRUE(r.interrupts_disabled);
        }
        for (const auto& w : bus.EmuWrites())
            EXPECT_EQ(w.pointer, 0x3B); // register 1, channel 27
        // Unused readings stay scripted: drain them for the next case.
        while (bus.Reads().size() < c.counter.size())
            bus.In16(0xA22);
    }
}

TEST_F(Emu8000Test, WaitSamplesGivesUpOnACounterThatNeverMoves) {
    // No chip at the port: every reading is the same.
    bus.Store(0xA22, 0xFFFF);
    // The distance stays 0 and never reaches 1024, so only a limit on the polling lets this call
    // return. More than two readings show that it kept trying before it gave up.
    awe::EmuWaitSamples(ports, 1024);
    EXPECT_GT(bus.Reads().size(), 2u);
}

TEST_F(Emu8000Test, ReverbPresetWritesItsTableInOrderOneRegisterAtATime) {
    effects.ApplyReverbPreset(4); // Hall 2
    const auto writes = bus.EmuWrites();
    ASSERT_EQ(writes.size(), 28u);
    // This loop takes its expected values from the same tables the engine uses, so it proves order
    // and addressing but not the contents. The literal values after it pin those.
    for (std::size_t i = 0; i < 28; ++i)
        EXPECT_EQ(writes[i], (EmuRegisterWrite{awe::kReverbRegisters[i].pointer,
                                               awe::kReverbRegisters[i].data_port,
                                               awe::kReverbPresets[4].words[i], false}))
            << "entry " << i;
    // Values as the chip expects them for Hall 2.
    EXPECT_EQ(writes[0], (EmuRegisterWrite{0x43, 0xA20, 0xB488, false}));
    EXPECT_EQ(writes[2], (EmuRegisterWrite{0x7F, 0xA22, 0x9570, false}));
    EXPECT_EQ(writes[12], (EmuRegisterWrite{0x5D, 0xA22, 0x44C3, false}));
    EXPECT_EQ(writes[27], (EmuRegisterWrite{0x53, 0xA22, 0x8528, false}));
    // Interrupts come back on between the registers of a table.
    std::size_t enables = 0;
    // One enabling per register means that the 28 writes are 28 short masked stretches and not a
    // single long one.
    for (const auto& a : bus.Log())
        enables += a.kind == Kind::EnableInterrupts;
    EXPECT_EQ(enables, 28u);
}

TEST_F(Emu8000Test, ReverbTableSpotValues) {
    struct Spot {
        int type, entry;
        std::uint16_t value;
    };
    // Literal values picked from all eight presets, to catch a mistyped table word that a
    // comparison of the tables with themselves would miss.
    const Spot spots[] = {{0, 6, 0x72F4}, {1, 1, 0xA458}, {2, 16, 0x842C}, {3, 20, 0x842A},
                          {5, 0, 0xB4FF}, {6, 2, 0x9500}, {6, 11, 0x72F4}, {7, 3, 0x8474},
                          {7, 1, 0xA490}, {4, 14, 0xA404}};
    for (const auto& s : spots)
        EXPECT_EQ(awe::kReverbPresets[s.type].words[s.entry], s.value)
            << "type " << s.type << " entry " << s.entry;
    EXPECT_EQ(awe::kReverbRegisters[9].pointer, 0x47);
    EXPECT_EQ(awe::kReverbRegisters[9].data_port, 0xA22);
    // The names are indexed by the same type number as the presets, so the last name has to sit at
    // index 7.
    EXPECT_STREQ(awe::kReverbTypeNames[7], "Panning Delay");
    EXPECT_STREQ(awe::kChorusTypeNames[7], "Delay+Feedback");
}

TEST_F(Emu8000Test, ChorusPresetWritesThreeWordsThenFourDwords) {
    effects.ApplyChorusPreset(6); // Short Delay
    // The first three entries are 16-bit words, the other four 32-bit values. 0x2E is written
    // although its value is zero, so that nothing from an earlier preset stays in it.
    const std::vector<EmuRegisterWrite> expected{
        {0x69, 0xA20, 0xE600, false},    {0x6C, 0xA20, 0x0B06, false},
        {0x63, 0xA22, 0xBC00, false},    {0x29, 0xA20, 0x0006E000, true},
        {0x2A, 0xA20, 0x00000083, true}, {0x2D, 0xA20, 0x00008000, true},
        {0x2E, 0xA20, 0x00000000, true}};
    EXPECT_EQ(bus.EmuWrites(), expected);
    // Three words and four dwords make seven pointer writes; selecting the register again for each
    // dword half would give eleven.
    std::size_t pointer_writes = 0;
    for (const auto& a : bus.Writes())
        pointer_writes += a.port == 0xE22;
    EXPECT_EQ(pointer_writes, 7u);
}

TEST_F(Emu8000Test, CopyPresetFillsTheCustomBlockWithoutTouchingTheChip) {
    effects.CopyChorusPreset(6);
    EXPECT_EQ(effects.CustomChorus.dwords[0], 0x6E000u);
    EXPECT_EQ(effects.CustomChorus.dwords[2], 0x8000u);
    EXPECT_EQ(effects.CustomChorus.words[1], 0x0B06);
    effects.CopyReverbPreset(3);
    EXPECT_EQ(effects.CustomReverb, awe::kReverbPresets[3]);
    // The log has not been cleared in this test, so it covers both copies: they change memory
    // only, and the chip hears nothing until a custom block is applied.
    EXPECT_TRUE(bus.Log().empty());
}

TEST_F(Emu8000Test, CustomBlocksAreWrittenWholeIncludingTheLastTwoChorusDwords) {
    // Every value is different and each dword has a non-zero high half (0x10002 is 1 and 2), so a
    // swapped, truncated or dropped entry shows up.
    effects.CustomChorus = {{0x1111, 0x2222, 0x3333}, {0x10002, 0x30004, 0x50006, 0x70008}};
    effects.ApplyCustomChorus();
    const std::vector<EmuRegisterWrite> chorus{
        {0x69, 0xA20, 0x1111, false}, {0x6C, 0xA20, 0x2222, false}, {0x63, 0xA22, 0x3333, false},
        {0x29, 0xA20, 0x10002, true}, {0x2A, 0xA20, 0x30004, true}, {0x2D, 0xA20, 0x50006, true},
        {0x2E, 0xA20, 0x70008, true}};
    EXPECT_EQ(bus.EmuWrites(), chorus);

    bus.Clear();
    // Word i holds 0x100 + i, which makes each entry recognisable: a word sent to its neighbour's
    // register fails the comparison.
    for (std::size_t i = 0; i < 28; ++i)
        effects.CustomReverb.words[i] = static_cast<std::uint16_t>(0x100 + i);
    effects.ApplyCustomReverb();
    const auto writes = bus.EmuWrites();
    ASSERT_EQ(writes.size(), 28u);
    for (std::size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(writes[i].pointer, awe::kReverbRegisters[i].pointer);
        EXPECT_EQ(writes[i].data_port, awe::kReverbRegisters[i].data_port);
        EXPECT_EQ(writes[i].value, 0x100 + i);
    }
}

TEST_F(Emu8000Test, TypesOutsideTheTablesDoNothing) {
    // These marks are set first so that a copy for a bad type, whether it took a neighbouring
    // preset or cleared the block, would overwrite them and be seen.
    effects.CustomReverb.words[0] = 0xABCD;
    effects.CustomChorus.words[0] = 0xABCD;
    // Valid types run from 0 to 7, so -1 and 8 are the values just outside at each end.
    for (int type : {-1, 8, 9, 1000}) {
        effects.ApplyReverbPreset(type);
        effects.ApplyChorusPreset(type);
        effects.CopyReverbPreset(type);
        effects.CopyChorusPreset(type);
    }
    EXPECT_TRUE(bus.Log().empty());
    EXPECT_EQ(effects.CustomReverb.words[0], 0xABCD);
    EXPECT_EQ(effects.CustomChorus.words[0], 0xABCD);
}

TEST_F(Emu8000Test, InitArrayAddressesFollowTheRows) {
    struct Case {
        int index;
        std::uint16_t pointer, port;
    };
    // The 128 entries form four rows of 32. Rows 0 and 1 use pointers 0x40 to 0x5F, rows 2 and 3
    // use 0x60 to 0x7F; even rows go to 0xA20, odd rows to 0xA22. Index 69 is row 2, entry 5:
    // pointer 0x65 at port 0xA20.
    const Case cases[] = {{0, 0x40, 0xA20},  {31, 0x5F, 0xA20}, {32, 0x40, 0xA22},
                          {63, 0x5F, 0xA22}, {64, 0x60, 0xA20}, {69, 0x65, 0xA20},
                          {96, 0x60, 0xA22}, {127, 0x7F, 0xA22}};
    for (const auto& c : cases) {
        const auto reg = awe::InitArrayAddress(c.index);
        EXPECT_EQ(reg.pointer, c.pointer) << c.index;
        EXPECT_EQ(reg.data_port, c.port) << c.index;
    }
}

TEST_F(Emu8000Test, BaseInitArrayFollowsItsRule) {
    // Even entries climb by 0x400 through the whole array: entry 126 is step 63, and 63 * 0x400 +
    // 0x3FF = 0xFFFF. Odd entries climb by 0x100 and start again at 0x0030 with each row, so entry
    // 127, the sixteenth odd one of its row, is 0x0F30.
    const auto& a = awe::BaseInitArray;
    EXPECT_EQ((std::vector<std::uint16_t>{a[0], a[1], a[2], a[3]}),
              (std::vector<std::uint16_t>{0x03FF, 0x0030, 0x07FF, 0x0130}));
    EXPECT_EQ(a[126], 0xFFFF);
    EXPECT_EQ(a[127], 0x0F30);
    EXPECT_EQ(a[32], 0x43FF); // row 1 starts at 16 steps of 0x400
    EXPECT_EQ(a[33], 0x0030);
}

TEST_F(Emu8000Test, SendInitArrayMarksOnlyOddEntriesWhenAsked) {
    awe::EmuSendInitArray(ports, awe::BaseInitArray, true);
    const auto writes = bus.EmuWrites();
    ASSERT_EQ(writes.size(), 128u);
    // Entry 0 keeps 0x03FF although marking is on, while entry 1 turns from 0x0030 into 0x8030.
    EXPECT_EQ(writes[0], (EmuRegisterWrite{0x40, 0xA20, 0x03FF, false}));
    EXPECT_EQ(writes[1], (EmuRegisterWrite{0x41, 0xA20, 0x8030, false}));
    EXPECT_EQ(writes[33], (EmuRegisterWrite{0x41, 0xA22, 0x8030, false}));
    EXPECT_EQ(writes[127], (EmuRegisterWrite{0x7F, 0xA22, 0x8F30, false}));
    EXPECT_EQ(writes, InitArrayWrites(awe::BaseInitArray, true));
}

TEST_F(Emu8000Test, EqualizerAtFiveFiveLeavesTheArrayAsAtLoad) {
    effects.ApplyEmuEqualizer(5, 5);
    // Bass 5 and treble 5 is the flat setting: the patch writes the words that the array already
    // holds.
    EXPECT_EQ(effects.EqInitArray(), awe::kEqInitArrayAtLoad);
    auto expected = InitArrayWrites(awe::kEqInitArrayAtLoad, false);
    // The equalizer ends with one more word after the 128 array entries, so a full application
    // makes 129 register writes.
    expected.push_back({0x04, 0xA20, 0x003F, false});
    EXPECT_EQ(bus.EmuWrites(), expected);
}

// A setting and the twelve words it has to produce, in the order of the positions table in the
// test below.
struct EqualizerCase {
    int bass, treble;
    // Words at row 2 entries 17, 19, 27; row 3 entries 7, 11, 13, 23, 25; row 3 entries 1, 17;
    // row 3 entries 21, 29.
    std::array<std::uint16_t, 12> words;
};

TEST_F(Emu8000Test, EqualizerPatchesTwelveWordsAndKeepsTheRest) {
    // The order matches EqualizerCase::words and is not ascending: 96 + 1 and 96 + 17 come after
    // 96 + 25. Sorting one list without the other would pair words with the wrong entries.
    const int positions[12] = {64 + 17, 64 + 19, 64 + 27, 96 + 7,  96 + 11, 96 + 13,
                               96 + 23, 96 + 25, 96 + 1,  96 + 17, 96 + 21, 96 + 29};
    // Many words come in pairs a fixed step apart, which helps when checking a new row by hand.
    // Words 8 and 9 differ by 0x100 (0xC26A, 0xC36A), words 10 and 11 by 0x8100 (0x0265, 0x8365).
    const EqualizerCase cases[] = {
        {11,
         0,
         {0x821E, 0xC26A, 0x031E, 0xC36A, 0x021E, 0xD208, 0x831E, 0xD308, 0xC26A, 0xC36A, 0x0265,
          0x8365}},
        {0,
         11,
         {0x821C, 0xD22A, 0x031C, 0xD32A, 0x0219, 0xD26E, 0x8319, 0xD36E, 0xD26A, 0xD36A, 0x0264,
          0x8364}},
        {10,
         9,
         {0x821E, 0xD208, 0x031E, 0xD308, 0x0219, 0xD26E, 0x8319, 0xD36E, 0xC248, 0xC348, 0x0266,
          0x8366}},
        {3,
         2,
         {0x821E, 0xC24C, 0x031E, 0xC34C, 0x021E, 0xD208, 0x831E, 0xD308, 0xD23D, 0xD33D, 0x0263,
          0x8363}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bass " << c.bass << " treble " << c.treble);
        awe::EffectsEngine engine(ports); // its array as at load
        engine.ApplyEmuEqualizer(c.bass, c.treble);
        // A copy of the load array with just the twelve positions replaced; comparing all 128
        // entries also proves that the other 116 stay as they were.
        auto expected = awe::kEqInitArrayAtLoad;
        for (int i = 0; i < 12; ++i)
            expected[positions[i]] = c.words[i];
        EXPECT_EQ(engine.EqInitArray(), expected);
        // The encoder alone gives the same twelve words, with no bus and no state.
        EXPECT_EQ(
            awe::WithEqualizer(awe::kEqInitArrayAtLoad, awe::EncodeEqualizer(c.bass, c.treble)),
            expected);
    }
}

TEST_F(Emu8000Test, EqualizerSettingsOutsideTheTablesWriteNothing) {
    // Starting away from the flat setting makes a silent return to the defaults visible as a
    // changed array.
    effects.ApplyEmuEqualizer(11, 0);
    // Plain auto makes a copy here, so this is a snapshot that later calls cannot alter.
    const auto before = effects.EqInitArray();
    bus.Clear();
    // Bass and treble both run from 0 to 11. One bad value is enough to refuse the pair, even when
    // the other is valid.
    const std::pair<int, int> cases[] = {{-1, 5}, {12, 5}, {5, -1}, {5, 12}, {100, 100}};
    for (const auto& [bass, treble] : cases)
        effects.ApplyEmuEqualizer(bass, treble);
    EXPECT_TRUE(bus.Log().empty());
    EXPECT_EQ(effects.EqInitArray(), before);
}

TEST_F(Emu8000Test, ResetSendsEverythingInItsOrderWithTheWaitAfterTheFirstArray) {
    effects.ApplyEmuEqualizer(11, 0);
    const auto equalized = effects.EqInitArray();
    bus.Clear();
    // The third reading is 0x400, or 1024, samples after the first. Exactly three readings are
    // expected below, so the wait has to be longer than 512 samples and no longer than 1024.
    bus.Script(0xA22, {0x0000, 0x0200, 0x0400});
    effects.ResetEffectsEngine();

    // The expected order is base array plain, base array marked, 20 cleared dwords, equalizer
    // array marked, four dwords, equalizer array plain: 4 * 128 + 20 + 4 = 536 writes.
    std::vector<EmuRegisterWrite> expected = InitArrayWrites(awe::BaseInitArray, false);
    const auto base_marked = InitArrayWrites(awe::BaseInitArray, true);
    expected.insert(expected.end(), base_marked.begin(), base_marked.end());
    // Twenty dword registers, pointers 0x20 to 0x33, are cleared between the two arrays.
    for (std::uint16_t c = 0; c < 20; ++c)
        expected.push_back({static_cast<std::uint16_t>(0x20 + c), 0xA20, 0, true});
    const auto eq_marked = InitArrayWrites(equalized, true);
    expected.insert(expected.end(), eq_marked.begin(), eq_marked.end());
    expected.push_back({0x29, 0xA20, 0x0000, true});
    expected.push_back({0x2A, 0xA20, 0x0083, true});
    expected.push_back({0x2D, 0xA20, 0x8000, true});
    expected.push_back({0x2E, 0xA20, 0x0000, true});
    const auto eq_plain = InitArrayWrites(equalized, false);
    expected.insert(expected.end(), eq_plain.begin(), eq_plain.end());

    // Where the counter readings of the wait fall among the register writes.
    std::vector<std::size_t> reads_after; // register writes made before each counter reading
    std::size_t register_writes = 0;
    std::uint16_t pointer = 0;
    // A register write is counted at the first data write after a pointer write, so the second
    // half of a dword adds nothing. Selecting the counter for a reading adds nothing either, as no
    // data write follows it.
    bool data_seen = true;
    const auto& log = bus.Log();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto& a = log[i];
        if (a.kind == Kind::In16) {
            EXPECT_EQ(pointer, 0x3B);
            reads_after.push_back(register_writes);
        } else if (a.kind == Kind::Out16 && a.port == 0xE22) {
            pointer = a.value;
            data_seen = false;
        } else if (a.kind == Kind::Out16) {
            if (!data_seen)
                ++register_writes;
            data_seen = true;
        }
    }
    EXPECT_EQ(register_writes, 536u);
    // All three readings come after 128 writes, that is between the plain and the marked pass of
    // the base array.
    EXPECT_EQ(reads_after, (std::vector<std::size_t>{128, 128, 128}));
    EXPECT_EQ(bus.EmuWrites(), expected);
    // The bass 11 / treble 0 words went out in both passes of the equalizer array.
    EXPECT_EQ(expected[276 + 97].value, 0xC26Au | 0x8000u);
    // The marked equalizer pass starts at 128 + 128 + 20 = 276 and the plain one at 276 + 128 + 4
    // = 408. Offsets 97 and 113 are entries 1 and 17 of row 3, two of the patched positions.
    EXPECT_EQ(expected[408 + 113].value, 0xC36Au);
}

TEST_F(Emu8000Test, TwoEnginesInOneProcessKeepTheirOwnBlocksArraysAndPorts) {
    // A host with its card at 0x640 and a driver inside it at the standard ports.
    testsupport::RecordingBus driver_bus;
    // These ports are never given a base, so the loop at the end would find 0xE42 or 0xA40 if the
    // move to 0x640 leaked from the other engine.
    awe::CardPorts driver_ports(driver_bus);
    awe::EffectsEngine driver(driver_ports);
    ports.SetEmuBasePort(0x640);
    effects.CopyReverbPreset(3);
    effects.ApplyEmuEqualizer(11, 0);
    // The work so far was done on the other engine only; this one still has an empty custom block
    // and its load array.
    EXPECT_EQ(driver.CustomReverb, awe::ReverbParameterBlock{});
    EXPECT_EQ(driver.EqInitArray(), awe::kEqInitArrayAtLoad);
    driver.CopyChorusPreset(6);
    driver.ApplyCustomChorus();
    EXPECT_EQ(effects.CustomChorus, awe::ChorusParameterBlock{});
    EXPECT_EQ(driver_bus.EmuWrites(0x620).size(), 7u);
    for (const auto& write : driver_bus.Writes())
        EXPECT_TRUE(write.port == 0xE22 || write.port == 0xA20 || write.port == 0xA22) << write;
}

TEST_F(Emu8000Test, TheArrayAtLoadHoldsThePowerOnReverbAndChorus) {
    // Every reverb and chorus word register lies in the initialisation array's range.
    const auto at_load = [](const awe::RegisterAddress& reg) {
        // A register outside the array gives an empty optional, which equals no word, so the
        // comparisons below fail for it instead of passing by chance.
        for (int i = 0; i < 128; ++i) {
            const auto a = awe::InitArrayAddress(i);
            if (a.pointer == reg.pointer && a.data_port == reg.data_port)
                return std::optional<std::uint16_t>(awe::kEqInitArrayAtLoad[i]);
        }
        return std::optional<std::uint16_t>();
    };
    for (std::size_t i = 0; i < 28; ++i)
        EXPECT_EQ(at_load(awe::kReverbRegisters[i]),
                  awe::kReverbPresets[awe::kPowerOnReverbType].words[i])
            << "reverb word " << i;
    // Only the three chorus words can be looked up: the four dword registers, 0x29 to 0x2E, lie
    // below the array's lowest pointer, 0x40.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(at_load(awe::kChorusRegisters[i]),
                  awe::kChorusPresets[awe::kPowerOnChorusType].words[i])
            << "chorus word " << i;
    EXPECT_STREQ(awe::kReverbTypeNames[awe::kPowerOnReverbType], "Hall 2");
    EXPECT_STREQ(awe::kChorusTypeNames[awe::kPowerOnChorusType], "Chorus 3");
}

TEST_F(Emu8000Test, InitialiseResetsThenWritesTheFlatEqualizerThePowerOnChorusAndReverb) {
    // Two readings 1024 samples apart are enough to end the reset's wait at once.
    bus.Script(0xA22, {0x0000, 0x0400});
    effects.Initialise();
    const auto writes = bus.EmuWrites();
    // The reset's 536 register writes, the equalizer's 129, the chorus's 7, the reverb's 28.
    ASSERT_EQ(writes.size(), 536u + 129u + 7u + 28u);
    // The reset's own writes are checked in the test above, so the comparison starts behind them.
    std::vector<EmuRegisterWrite> tail(writes.begin() + 536, writes.end());
    std::vector<EmuRegisterWrite> expected = InitArrayWrites(awe::kEqInitArrayAtLoad, false);
    expected.push_back({0x04, 0xA20, 0x003F, false});
    const auto& chorus = awe::kChorusPresets[awe::kPowerOnChorusType];
    for (std::size_t i = 0; i < 3; ++i)
        expected.push_back({awe::kChorusRegisters[i].pointer, awe::kChorusRegisters[i].data_port,
                            chorus.words[i], false});
    // The register table lists the three word registers first, hence the offset of 3 for the
    // dwords.
    for (std::size_t j = 0; j < 4; ++j)
        expected.push_back({awe::kChorusRegisters[3 + j].pointer,
                            awe::kChorusRegisters[3 + j].data_port, chorus.dwords[j], true});
    for (std::size_t i = 0; i < 28; ++i)
        expected.push_back({awe::kReverbRegisters[i].pointer, awe::kReverbRegisters[i].data_port,
                            awe::kReverbPresets[awe::kPowerOnReverbType].words[i], false});
    EXPECT_EQ(tail, expected);
    // The custom blocks stay as they were at load.
    EXPECT_EQ(effects.CustomReverb, awe::ReverbParameterBlock{});
}

TEST_F(Emu8000Test, TheEncoderTakesASettingOutsideItsRangeAsTheNearestEnd) {
    // The encoder clamps, -3 to 0 and 14 to 11, whereas ApplyEmuEqualizer ignores such a setting
    // altogether. Code that calls the encoder directly gets words for any input.
    EXPECT_EQ(awe::EncodeEqualizer(-3, 14), awe::EncodeEqualizer(0, 11));
    EXPECT_EQ(awe::EncodeEqualizer(12, -1), awe::EncodeEqualizer(11, 0));
    EXPECT_EQ(awe::WithEqualizer(awe::kEqInitArrayAtLoad, awe::EncodeEqualizer(5, 5)),
              awe::kEqInitArrayAtLoad);
}

} // namespace
