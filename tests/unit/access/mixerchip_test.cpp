#include "tests/support/gtestaccess.h"

#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "tests/support/recordingbus.h"

#include <vector>

namespace {

using testsupport::MixerRegisterWrite;
using testsupport::PortAccess;
using Kind = testsupport::PortAccess::Kind;

class MixerChipTest : public ::testing::Test {
protected:
    void SetUp() override { access::EmuBasePort = access::kDefaultEmuBasePort; }
    void TearDown() override { access::EmuBasePort = access::kDefaultEmuBasePort; }
    testsupport::RecordingBus bus;
};

struct SetCase {
    const char* name;
    void (*set)(std::uint8_t);
    std::uint8_t level;
    std::uint8_t left;
    std::uint8_t byte;
};

TEST_F(MixerChipTest, SettersWriteLeftThenRightWithTheEncodedByte) {
    const SetCase cases[] = {
        {"master 31", access::MixerSetMaster, 31, 0x30, 0xF8},
        {"master 0", access::MixerSetMaster, 0, 0x30, 0x00},
        {"voice 16", access::MixerSetVoice, 16, 0x32, 0x80},
        {"midi 1", access::MixerSetMidi, 1, 0x34, 0x08},
        {"treble 15", access::MixerSetTreble, 15, 0x44, 0xF0},
        {"bass 8", access::MixerSetBass, 8, 0x46, 0x80},
        {"bass 0", access::MixerSetBass, 0, 0x46, 0x00},
        {"gain 1", access::MixerSetGain, 1, 0x41, 0x00},
        {"gain 2", access::MixerSetGain, 2, 0x41, 0x40},
        {"gain 4", access::MixerSetGain, 4, 0x41, 0x80},
        {"gain 8", access::MixerSetGain, 8, 0x41, 0xC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        c.set(c.level);
        const std::uint8_t right = c.left + 1;
        // Two separate byte writes each, with no interrupt guard.
        const std::vector<PortAccess> expected{{Kind::Out8, 0x224, c.left, false},
                                               {Kind::Out8, 0x225, c.byte, false},
                                               {Kind::Out8, 0x224, right, false},
                                               {Kind::Out8, 0x225, c.byte, false}};
        EXPECT_EQ(bus.Log(), expected);
    }
}

struct GetCase {
    const char* name;
    std::uint8_t (*get)();
    std::uint8_t reg;
    std::uint8_t contents;
    std::uint8_t expected;
};

TEST_F(MixerChipTest, GettersReadOneRegisterAndDecodeItsField) {
    const GetCase cases[] = {
        {"master drops bits 2..0", access::MixerGetMaster, 0x30, 0xFF, 31},
        {"master at reset", access::MixerGetMaster, 0x30, 0xC0, 24},
        {"voice", access::MixerGetVoice, 0x32, 0x80, 16},
        {"midi small", access::MixerGetMidi, 0x34, 0x0F, 1},
        {"treble drops bits 3..0", access::MixerGetTreble, 0x44, 0xFF, 15},
        {"bass", access::MixerGetBass, 0x46, 0x80, 8},
        {"gain 8", access::MixerGetGain, 0x42, 0xC0, 8},
        {"gain 4", access::MixerGetGain, 0x42, 0x80, 4},
        {"gain 2", access::MixerGetGain, 0x42, 0x40, 2},
        {"gain 1", access::MixerGetGain, 0x42, 0x00, 1},
        // The reserved low bits do not turn the factor into a number that is none.
        {"gain 8, reserved bits set", access::MixerGetGain, 0x42, 0xFF, 8},
        {"gain 2, bit 5 set", access::MixerGetGain, 0x42, 0x60, 2},
        {"gain 1, bit 5 set", access::MixerGetGain, 0x42, 0x20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        bus.Script(0x225, {c.contents});
        EXPECT_EQ(c.get(), c.expected);
        const std::vector<PortAccess> expected{{Kind::Out8, 0x224, c.reg, false},
                                               {Kind::In8, 0x225, c.contents, false}};
        EXPECT_EQ(bus.Log(), expected);
    }
}

TEST_F(MixerChipTest, PortsFollowTheEmuBasePortAtEveryAccess) {
    access::EmuBasePort = 0x640;
    access::MixerSetMaster(31);
    access::EmuBasePort = 0x620;
    access::MixerSetVoice(1);
    const auto writes = bus.Writes();
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[0].port, 0x244);
    EXPECT_EQ(writes[1].port, 0x245);
    EXPECT_EQ(writes[4].port, 0x224);
    EXPECT_EQ(writes[5].port, 0x225);
    EXPECT_EQ(bus.MixerWrites(0x240),
              (std::vector<MixerRegisterWrite>{{0x30, 0xF8}, {0x31, 0xF8}}));
}

TEST_F(MixerChipTest, LevelsOutsideTheirRangeWriteNothing) {
    access::MixerSetMaster(32);
    access::MixerSetVoice(255);
    access::MixerSetMidi(40);
    access::MixerSetTreble(16);
    access::MixerSetBass(200);
    for (std::uint8_t factor : {0, 3, 5, 6, 7, 9, 16, 255})
        access::MixerSetGain(factor);
    EXPECT_TRUE(bus.Log().empty());
}

} // namespace
