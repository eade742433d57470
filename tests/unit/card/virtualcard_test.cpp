/*
 * Checks the software card through its port bus, both with raw port accesses and through the mixer
 * and EMU8000 access functions. Register state lives in a file in the current Windows directory,
 * so tests isolate themselves with a temporary directory, and switching directories switches cards
 * under the same bus. An indirect register is reached by writing its index or pointer first and
 * its data port second, and that selection is itself state on the card. The later tests cover what
 * happens when the state file is damaged or cannot be made, and the change count by which a reader
 * notices writes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "card/mappedfile.h"
#include "card/virtualcard.h"
#include "platform/windows/ports.h"
#include "tests/support/testwindir.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// What a driver leaves in reverb register `i` and chorus register `i` at power-on.
std::uint16_t PowerOnReverbWord(std::size_t i) {
    // The index follows the order of kReverbRegisters, so word 0 is pointer 0x43 at port 0xA20 and
    // word 12 is pointer 0x5D at port 0xA22.
    return awe::kReverbPresets[awe::kPowerOnReverbType].words[i];
}

// Member order matters: the temporary directory comes first, so it exists before the card is
// opened and outlasts everything that uses the bus.
class VirtualCardTest : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    platform::PortBus& bus = card::Open();
    awe::CardPorts ports{bus};
    awe::EffectsEngine effects{ports};

    // Reads a raw register by index, for the values the level functions shift or do not cover. It
    // leaves the mixer's index port pointing at `reg`.
    std::uint8_t MixerRegister(std::uint8_t reg) {
        bus.Out8(0x224, reg);
        return bus.In8(0x225);
    }
};

TEST_F(VirtualCardTest, PortsItDoesNotDecodeReadFFAndSwallowWrites) {
    // Several of these sit right beside decoded ports, such as 0x621 and 0x622 next to 0x620, so a
    // decoder that matches whole ranges would fail.
    const std::uint16_t undecoded[] = {0x000, 0x220, 0x221, 0x226, 0x22F, 0x330, 0x388,
                                       0x621, 0x622, 0xA21, 0xA24, 0xE21, 0xE24, 0x640};
    for (std::uint16_t port : undecoded) {
        bus.Out8(port, 0x12);
        bus.Out16(port, 0x3456);
        EXPECT_EQ(bus.In8(port), 0xFF) << std::hex << port;
        EXPECT_EQ(bus.In16(port), 0xFFFF) << std::hex << port;
    }
    // A chip addressed at the wrong base hears nothing and answers nothing.
    ports.SetEmuBasePort(0x640);
    awe::EmuWriteWord(ports, 0x43, 0xA20, 0x1234);
    awe::MixerSetMaster(ports, 3);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), 0xFFFF);
    // An empty bus gives 0xFF, and the level is the upper five bits, so the master reads 31.
    // Moving the base takes the mixer out of reach too.
    EXPECT_EQ(awe::MixerGetMaster(ports), 0xFF >> 3);
    effects.ResetEffectsEngine(); // its wait ends although no counter answers
    ports.SetEmuBasePort(0x620);
    // Back at the right base, the registers still hold their power-on values, so neither the
    // writes nor the reset above reached the card.
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), PowerOnReverbWord(0));
    EXPECT_EQ(awe::MixerGetMaster(ports), 24);
}

TEST_F(VirtualCardTest, PowersOnWithTheMixerResetValues) {
    // Levels occupy the upper five bits of their registers: 0xC0 >> 3 = 24.
    EXPECT_EQ(awe::MixerGetMaster(ports), 24);
    EXPECT_EQ(awe::MixerGetVoice(ports), 24);
    EXPECT_EQ(awe::MixerGetMidi(ports), 24);
    EXPECT_EQ(awe::MixerGetTreble(ports), 8);
    EXPECT_EQ(awe::MixerGetBass(ports), 8);
    EXPECT_EQ(awe::MixerGetGain(ports), 1);
    EXPECT_EQ(MixerRegister(0x3C), 0x1F);
    EXPECT_EQ(MixerRegister(0x31), 0xC0);
    EXPECT_EQ(MixerRegister(0x47), 0x80);
}

TEST_F(VirtualCardTest, WritesThroughTheAccessLayerReadBack) {
    awe::MixerSetMaster(ports, 17);
    awe::MixerSetTreble(ports, 3);
    awe::MixerSetGain(ports, 4);
    EXPECT_EQ(awe::MixerGetMaster(ports), 17);
    // The raw register shows the packing: 17 << 3 = 136.
    EXPECT_EQ(MixerRegister(0x31), 17 << 3);
    EXPECT_EQ(awe::MixerGetTreble(ports), 3);
    EXPECT_EQ(awe::MixerGetGain(ports), 4);

    // One register per pointer value and data port.
    awe::EmuWriteWord(ports, 0x43, 0xA20, 0x1234);
    awe::EmuWriteWord(ports, 0x43, 0xA22, 0x5678);
    // Pointer 0x143 differs from 0x43 in bit 8 alone. Keeping just the pointer's low byte would
    // let this write overwrite the first one.
    awe::EmuWriteWord(ports, 0x143, 0xA20, 0x9ABC);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), 0x1234);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA22), 0x5678);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x143, 0xA20), 0x9ABC);
    awe::EmuWriteDword(ports, 0x29, 0xA20, 0x0006E000);
    EXPECT_EQ(awe::EmuReadDword(ports, 0x29, 0xA20), 0x0006E000u);
    // A dword spans two data ports, the low half at 0xA20 and the high half at 0xA22, so
    // 0x0006E000 leaves 0x0006 here.
    EXPECT_EQ(awe::EmuReadWord(ports, 0x29, 0xA22), 0x0006);

    // Data ports 0 and 3 are registers of their own too.
    for (std::uint16_t port : {0x620, 0xE20}) {
        // Uses the bus directly: the pointer goes to 0xE22 before each data access. Reading 0
        // under pointer 0x44 and the old value again under 0x43 shows that the data belongs to the
        // pointer, not to the port alone.
        bus.Out16(0xE22, 0x43);
        bus.Out16(port, port);
        bus.Out16(0xE22, 0x44);
        EXPECT_EQ(bus.In16(port), 0);
        bus.Out16(0xE22, 0x43);
        EXPECT_EQ(bus.In16(port), port);
    }
    // The writes to 0x620 and 0xE20 under the same pointer must leave the register at 0xA20 as it
    // was.
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), 0x1234);
}

TEST_F(VirtualCardTest, MixerTakesAWordAccessAsIndexThenData) {
    // The low byte goes to the index port and the high byte to the data port after it. This
    // selects register 0x30 and writes 0x50, which is level 10.
    bus.Out16(0x224, 0x30 | (0x50 << 8));
    EXPECT_EQ(awe::MixerGetMaster(ports), 0x50 >> 3);
    EXPECT_EQ(bus.In16(0x224), 0x30 | (0x50 << 8));
}

TEST_F(VirtualCardTest, MixerRegisterZeroResetsTheMixer) {
    awe::MixerSetMaster(ports, 3);
    awe::MixerSetBass(ports, 15);
    // Selects register 0, and the data write that follows brings the levels back to 24 and 8 from
    // 3 and 15.
    bus.Out8(0x224, 0x00);
    bus.Out8(0x225, 0x00);
    EXPECT_EQ(awe::MixerGetMaster(ports), 24);
    EXPECT_EQ(awe::MixerGetBass(ports), 8);
}

TEST_F(VirtualCardTest, SampleCounterAdvancesAt44100PerSecond) {
    using Clock = std::chrono::steady_clock;
    // The clock is read outside both counter readings, so the measured time can only be longer
    // than the time between them. The sleep gives the lower bound and this span the upper one.
    const auto before = Clock::now();
    const std::uint16_t first = awe::EmuReadWord(ports, 0x3B, 0xA22);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint16_t second = awe::EmuReadWord(ports, 0x3B, 0xA22);
    const auto after = Clock::now();
    const double outer_s = std::chrono::duration<double>(after - before).count();
    ASSERT_LT(outer_s, 1.4) << "too slow to tell a wrap"; // 65536 samples take 1.49 s
    // The 16-bit difference stays right across one wrap: from 65500 to 100 it gives 136. More than
    // one lap could not be noticed, hence the time limit above.
    const int advanced = static_cast<std::uint16_t>(second - first);
    // At least the sleep, at most the time around both readings (one count of rounding).
    EXPECT_GE(advanced, 0.030 * 44100 - 1);
    EXPECT_LE(advanced, outer_s * 44100 + 1);
    // Writing it does not stop or set it.
    awe::EmuWriteWord(ports, 0x3B, 0xA22, 0);
    // 441 samples are 10 ms at this rate.
    awe::EmuWaitSamples(ports, 441);
}

TEST_F(VirtualCardTest, PowerCycleBringsBackThePowerOnState) {
    awe::MixerSetMidi(ports, 2);
    awe::EmuWriteWord(ports, 0x5D, 0xA22, 0x1111); // reverb word 12
    awe::EmuWriteWord(ports, 0x7D, 0xA22, 0x2222); // a register nothing initialises
    // The reverb word must return to its preset value rather than to zero, because the power-on
    // state includes the driver's initialisation.
    card::PowerCycle();
    EXPECT_EQ(awe::MixerGetMidi(ports), 24);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x5D, 0xA22), PowerOnReverbWord(12));
    EXPECT_EQ(awe::EmuReadWord(ports, 0x1D, 0xA22), 0);
}

// A card nothing has configured plays as its driver's initialisation left it: the engine reset
// with the equalizer flat, chorus "Chorus 3" and reverb "Hall 2", as `awe32ctl reset` does too.
TEST_F(VirtualCardTest, PowersOnAsItsDriverInitialisesIt) {
    // Compares all effect registers with the presets, once on a fresh card and once after a power
    // cycle. The trace text tells which pass failed.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (std::size_t i = 0; i < awe::kReverbRegisters.size(); ++i)
            EXPECT_EQ(awe::EmuReadWord(ports, awe::kReverbRegisters[i].pointer,
                                       awe::kReverbRegisters[i].data_port),
                      PowerOnReverbWord(i))
                << "reverb word " << i;
        const auto& chorus = awe::kChorusPresets[awe::kPowerOnChorusType];
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(awe::EmuReadWord(ports, awe::kChorusRegisters[i].pointer,
                                       awe::kChorusRegisters[i].data_port),
                      chorus.words[i]);
        // The register table lists the three word registers first and the four dword registers
        // after them, hence the offset of 3.
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(awe::EmuReadDword(ports, awe::kChorusRegisters[3 + j].pointer,
                                        awe::kChorusRegisters[3 + j].data_port),
                      chorus.dwords[j]);
        // The encoded equalizer names its entries by index, which InitArrayAddress turns into a
        // pointer and data port.
        for (const awe::EqualizerWord& w : awe::EncodeEqualizer(5, 5)) {
            const auto reg = awe::InitArrayAddress(w.index);
            EXPECT_EQ(awe::EmuReadWord(ports, reg.pointer, reg.data_port), w.value)
                << "equalizer entry " << w.index;
        }
        EXPECT_EQ(awe::EmuReadWord(ports, 0x04, 0xA20), 0x003F);
    };
    check("first use");
    // Changes equalizer, reverb and chorus first, so the second check cannot pass on values merely
    // left over from power-on.
    effects.ApplyEmuEqualizer(0, 11);
    effects.ApplyReverbPreset(0);
    effects.ApplyChorusPreset(5);
    card::PowerCycle();
    check("after a power cycle");
}

TEST_F(VirtualCardTest, StateLivesInTheWindowsDirectoryAndFollowsWindir) {
    awe::MixerSetMaster(ports, 5);
    EXPECT_EQ(card::StatePath(), windir.file(card::kStateFileName));
    EXPECT_TRUE(std::filesystem::exists(windir.file(card::kStateFileName)));
    {
        // While this directory exists it is the Windows directory, so the same bus meets a card
        // just powered on. Its destructor brings the first directory back.
        testsupport::TempWindowsDirectory other;
        EXPECT_EQ(awe::MixerGetMaster(ports), 24);
        awe::MixerSetMaster(ports, 9);
        EXPECT_EQ(card::StatePath(), other.file(card::kStateFileName));
    }
    // Level 9 went to the other directory's file, and the 5 written earlier is read from the first
    // one again.
    EXPECT_EQ(awe::MixerGetMaster(ports), 5);
}

TEST_F(VirtualCardTest, InterruptsDisabledTwiceAreEnabledOnce) {
    // Disabling does not nest: the second call must neither wait for the lock already held nor
    // need a second enable.
    bus.DisableInterrupts();
    bus.DisableInterrupts();
    bus.EnableInterrupts();
    // Another process would block now if the lock were still held; this one would deadlock.
    awe::EmuWriteWord(ports, 0x43, 0xA20, 7);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), 7);
}

// A state file that cannot be trusted is replaced by a card just powered on.
TEST(VirtualCardStateFile, DamagedForeignOrOtherVersionFilesAreRenewed) {
    // One bus serves all the cases below; every new temporary directory gives it another state
    // file.
    platform::PortBus& bus = card::Open();
    awe::CardPorts ports(bus);
    std::string valid;
    {
        testsupport::TempWindowsDirectory source;
        // The value is not needed. The access makes the card create its state file, which is then
        // copied as the pattern for the cases.
        awe::MixerGetMaster(ports);
        valid = testsupport::ReadFile(source.file(card::kStateFileName));
    }
    ASSERT_GT(valid.size(), sizeof(card::MappedHeader));
    // Every register of the body reads 0xAB if the file is taken as it is.
    std::string poisoned = valid;
    // Fills the body behind the header with a recognisable byte. A file taken as it is gives level
    // 0xAB >> 3 = 21, and a renewed one gives 24.
    std::memset(poisoned.data() + sizeof(card::MappedHeader), 0xAB,
                poisoned.size() - sizeof(card::MappedHeader));
    const std::size_t version_offset = offsetof(card::MappedHeader, layout_version);
    const std::size_t ready_offset = offsetof(card::MappedHeader, ready);

    struct Case {
        const char* name;
        std::string bytes;
        bool trusted;
    };
    std::vector<Case> cases;
    // The control case: the same poisoned body under an intact header is accepted, so the refusals
    // below come from the one thing each case changes.
    cases.push_back({"valid", poisoned, true});
    std::string foreign = poisoned;
    foreign[0] ^= 0x20;
    cases.push_back({"foreign magic", foreign, false});
    std::string version = poisoned;
    version[version_offset] = static_cast<char>(version[version_offset] + 1);
    cases.push_back({"other layout version", version, false});
    std::string unready = poisoned;
    unready[ready_offset] = 0;
    cases.push_back({"never finished", unready, false});
    std::string earlier_boot = poisoned;
    earlier_boot[offsetof(card::MappedHeader, boot_id)] ^= 0x01;
    cases.push_back({"left from an earlier boot", earlier_boot, false});
    // Here and in the next case the header is intact, so the file's size must match exactly,
    // neither two bytes short nor 64 too long.
    cases.push_back({"short", poisoned.substr(0, poisoned.size() - 2), false});
    cases.push_back({"longer", poisoned + std::string(64, '\xAB'), false});
    cases.push_back({"header only", poisoned.substr(0, sizeof(card::MappedHeader)), false});
    cases.push_back({"empty", std::string(), false});
    cases.push_back({"text", std::string("not a card\n"), false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempWindowsDirectory windir;
        testsupport::WriteFile(windir.file(card::kStateFileName), c.bytes);
        EXPECT_EQ(awe::MixerGetMaster(ports), c.trusted ? 0xAB >> 3 : 24);
        EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), c.trusted ? 0xABAB : PowerOnReverbWord(0));
        // Whatever length the case began with, the file must end at the full size, or a mapping
        // would reach past its end.
        EXPECT_EQ(std::filesystem::file_size(windir.file(card::kStateFileName)), valid.size());
    }
}

TEST(VirtualCardStateFile, AnUnreachableDirectoryLeavesAnEmptyBus) {
    testsupport::TempWindowsDirectory windir;
    platform::PortBus& bus = card::Open();
    awe::CardPorts ports(bus);
    // A directory where the state file cannot be created: a folder in its place.
    std::filesystem::create_directory(windir.file(card::kStateFileName));
    // Without a state file the bus answers like a port nobody decodes.
    EXPECT_EQ(bus.In8(0x225), 0xFF);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20), 0xFFFF);
    awe::EmuWriteWord(ports, 0x43, 0xA20, 1); // swallowed, no crash
    EXPECT_FALSE(card::StateError().empty());
    // The sound engine, which peeks, hears the card as just powered on.
    EXPECT_EQ(card::PeekEmuRegister(0x43, 0xA20), PowerOnReverbWord(0));
    // Peeking gives the power-on value 0xC0, level 24, while the bus reads 0xFF for the same card.
    EXPECT_EQ(card::PeekMixerRegister(0x30), 0xC0);
}

// What the sound engine follows the registers by: every write through the bus and every power
// cycle moves the count; no read does.
TEST(VirtualCardChanges, EveryWriteAndPowerCycleMovesTheCountAndNoReadDoes) {
    testsupport::TempWindowsDirectory windir;
    platform::PortBus& bus = card::Open();
    struct Case {
        const char* name;
        std::function<void()> access;
        bool moves;
    };
    // The rows run in order and share the card. The index row selects register 0x30, so the next
    // row writes 0xC0 over the 0xC0 already there: the count follows writes, not changed values. A
    // write to an undecoded port moves it too.
    const std::vector<Case> cases = {
        {"In8", [&] { bus.In8(card::kMixerDataPort); }, false},
        {"In16", [&] { bus.In16(card::kEmuDataPorts[1]); }, false},
        {"peek", [] { card::PeekEmuRegister(0x43, 0xA20); }, false},
        {"Out8 of the mixer's index", [&] { bus.Out8(card::kMixerIndexPort, 0x30); }, true},
        {"Out8 of its own value", [&] { bus.Out8(card::kMixerDataPort, 0xC0); }, true},
        {"Out16 of the pointer", [&] { bus.Out16(card::kEmuPointerPort, 0x43); }, true},
        {"Out16 of a data port", [&] { bus.Out16(card::kEmuDataPorts[1], 7); }, true},
        {"Out8 of a port nothing decodes", [&] { bus.Out8(0x300, 1); }, true},
        {"power cycle", [] { card::PowerCycle(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is read anew before and after the access and compared for a difference alone,
        // so a write may move it by more than one.
        const std::uint32_t before = card::RegisterPeek().Changes();
        c.access();
        EXPECT_EQ(card::RegisterPeek().Changes() != before, c.moves);
    }
}

} // namespace
