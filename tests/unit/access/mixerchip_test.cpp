/*
 * Checks the mixer helpers by the exact port traffic they cause on a recording bus. Setters turn a
 * level into a register byte and send it to a left and a right register; getters read one register
 * back and decode its field. Each index and data pair has to stay within one stretch of disabled
 * interrupts, since the index port is shared. Further tests cover the move of the ports with the
 * EMU base and the refusal of levels out of range.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/mixerchip.h"
#include "tests/support/recordingbus.h"

#include <vector>

namespace {

using testsupport::MixerRegisterWrite;
using testsupport::PortAccess;
using Kind = testsupport::PortAccess::Kind;

class MixerChipTest : public ::testing::Test {
protected:
    testsupport::RecordingBus bus;
    awe::CardPorts ports{bus};
};

// One setter call and its result; only the left register is listed because the right one is always
// the next index.
struct SetCase {
    const char* name;
    void (*set)(const awe::CardPorts&, std::uint8_t);
    std::uint8_t level;
    std::uint8_t left;
    std::uint8_t byte;
};

TEST_F(MixerChipTest, SettersWriteLeftThenRightWithTheEncodedByte) {
    // Master, voice and MIDI levels sit in the top five bits: 31 * 8 = 0xF8. Treble and bass use
    // the top four: 15 * 16 = 0xF0. Gain takes a factor of 1, 2, 4 or 8 and stores its power of
    // two in the top two bits, so 8 gives 3 * 64 = 0xC0.
    const SetCase cases[] = {
        {"master 31", awe::MixerSetMaster, 31, 0x30, 0xF8},
        {"master 0", awe::MixerSetMaster, 0, 0x30, 0x00},
        {"voice 16", awe::MixerSetVoice, 16, 0x32, 0x80},
        {"midi 1", awe::MixerSetMidi, 1, 0x34, 0x08},
        {"treble 15", awe::MixerSetTreble, 15, 0x44, 0xF0},
        {"bass 8", awe::MixerSetBass, 8, 0x46, 0x80},
        {"bass 0", awe::MixerSetBass, 0, 0x46, 0x00},
        {"gain 1", awe::MixerSetGain, 1, 0x41, 0x00},
        {"gain 2", awe::MixerSetGain, 2, 0x41, 0x40},
        {"gain 4", awe::MixerSetGain, 4, 0x41, 0x80},
        {"gain 8", awe::MixerSetGain, 8, 0x41, 0xC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        c.set(ports, c.level);
        const std::uint8_t right = c.left + 1;
        // Each index and data pair with interrupts disabled: another program's index write
        // cannot fall between them.
        const std::vector<PortAccess> expected{
            {Kind::DisableInterrupts, 0, 0, true}, {Kind::Out8, 0x224, c.left, true},
            {Kind::Out8, 0x225, c.byte, true},     {Kind::EnableInterrupts, 0, 0, false},
            {Kind::DisableInterrupts, 0, 0, true}, {Kind::Out8, 0x224, right, true},
            {Kind::Out8, 0x225, c.byte, true},     {Kind::EnableInterrupts, 0, 0, false}};
        EXPECT_EQ(bus.Log(), expected);
    }
}

struct GetCase {
    const char* name;
    std::uint8_t (*get)(const awe::CardPorts&);
    std::uint8_t reg;
    std::uint8_t contents;
    std::uint8_t expected;
};

TEST_F(MixerChipTest, GettersReadOneRegisterAndDecodeItsField) {
    // The gain is read from the right register, 0x42, the other levels from the left one. Decoding
    // shifts the unused low bits away: 0x0F / 8 is 1, and a gain byte of 0x60 leaves 1 in its top
    // two bits, a factor of 2.
    const GetCase cases[] = {
        {"master drops bits 2..0", awe::MixerGetMaster, 0x30, 0xFF, 31},
        {"master at reset", awe::MixerGetMaster, 0x30, 0xC0, 24},
        {"voice", awe::MixerGetVoice, 0x32, 0x80, 16},
        {"midi small", awe::MixerGetMidi, 0x34, 0x0F, 1},
        {"treble drops bits 3..0", awe::MixerGetTreble, 0x44, 0xFF, 15},
        {"bass", awe::MixerGetBass, 0x46, 0x80, 8},
        {"gain 8", awe::MixerGetGain, 0x42, 0xC0, 8},
        {"gain 4", awe::MixerGetGain, 0x42, 0x80, 4},
        {"gain 2", awe::MixerGetGain, 0x42, 0x40, 2},
        {"gain 1", awe::MixerGetGain, 0x42, 0x00, 1},
        // The reserved low bits do not turn the factor into a number that is none.
        {"gain 8, reserved bits set", awe::MixerGetGain, 0x42, 0xFF, 8},
        {"gain 2, bit 5 set", awe::MixerGetGain, 0x42, 0x60, 2},
        {"gain 1, bit 5 set", awe::MixerGetGain, 0x42, 0x20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        bus.Script(0x225, {c.contents});
        EXPECT_EQ(c.get(ports), c.expected);
        const std::vector<PortAccess> expected{{Kind::DisableInterrupts, 0, 0, true},
                                               {Kind::Out8, 0x224, c.reg, true},
                                               {Kind::In8, 0x225, c.contents, true},
                                               {Kind::EnableInterrupts, 0, 0, false}};
        EXPECT_EQ(bus.Log(), expected);
    }
}

TEST_F(MixerChipTest, PortsFollowTheEmuBasePortAtEveryAccess) {
    ports.SetEmuBasePort(0x640);
    awe::MixerSetMaster(ports, 31);
    ports.SetEmuBasePort(0x620);
    awe::MixerSetVoice(ports, 1);
    const auto writes = bus.Writes();
    // Each setter makes four port writes, index and data for both sides, so entry 4 is the first
    // one made after the base moved back.
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[0].port, 0x244);
    EXPECT_EQ(writes[1].port, 0x245);
    EXPECT_EQ(writes[4].port, 0x224);
    EXPECT_EQ(writes[5].port, 0x225);
    // Only the traffic at 0x240 is decoded here, which leaves out the voice level sent to the
    // other base.
    EXPECT_EQ(bus.MixerWrites(0x240),
              (std::vector<MixerRegisterWrite>{{0x30, 0xF8}, {0x31, 0xF8}}));
}

TEST_F(MixerChipTest, LevelsOutsideTheirRangeWriteNothing) {
    // The first value above the five-bit range, as 16 is for the four-bit treble; a level too
    // large is dropped, not clamped or cut to its low bits.
    awe::MixerSetMaster(ports, 32);
    awe::MixerSetVoice(ports, 255);
    awe::MixerSetMidi(ports, 40);
    awe::MixerSetTreble(ports, 16);
    awe::MixerSetBass(ports, 200);
    // Every factor other than 1, 2, 4 and 8 is refused, 0 included, since the two-bit field has no
    // code for it.
    for (std::uint8_t factor : {0, 3, 5, 6, 7, 9, 16, 255})
        awe::MixerSetGain(ports, factor);
    EXPECT_TRUE(bus.Log().empty());
}

} // namespace
