#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/mappedfile.h"
#include "card/virtualcard.h"
#include "platform/windows/ports.h"
#include "tests/support/testwindir.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

class VirtualCardTest : public ::testing::Test {
protected:
    void SetUp() override { awe::EmuBasePort = awe::kDefaultEmuBasePort; }
    testsupport::TempWindowsDirectory windir;

    static std::uint8_t MixerRegister(std::uint8_t reg) {
        platform::PortOut8(0x224, reg);
        return platform::PortIn8(0x225);
    }
};

TEST_F(VirtualCardTest, PortsItDoesNotDecodeReadFFAndSwallowWrites) {
    const std::uint16_t ports[] = {0x000, 0x220, 0x221, 0x226, 0x22F, 0x330, 0x388,
                                   0x621, 0x622, 0xA21, 0xA24, 0xE21, 0xE24, 0x640};
    for (std::uint16_t port : ports) {
        platform::PortOut8(port, 0x12);
        platform::PortOut16(port, 0x3456);
        EXPECT_EQ(platform::PortIn8(port), 0xFF) << std::hex << port;
        EXPECT_EQ(platform::PortIn16(port), 0xFFFF) << std::hex << port;
    }
    // A chip addressed at the wrong base hears nothing and answers nothing.
    awe::EmuBasePort = 0x640;
    awe::EmuWriteWord(0x43, 0xA20, 0x1234);
    awe::MixerSetMaster(3);
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 0xFFFF);
    EXPECT_EQ(awe::MixerGetMaster(), 0xFF >> 3);
    awe::ResetEffectsEngine(); // its wait ends although no counter answers
    awe::EmuBasePort = 0x620;
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 0x0000);
    EXPECT_EQ(awe::MixerGetMaster(), 24);
}

TEST_F(VirtualCardTest, PowersOnWithTheMixerResetValues) {
    EXPECT_EQ(awe::MixerGetMaster(), 24);
    EXPECT_EQ(awe::MixerGetVoice(), 24);
    EXPECT_EQ(awe::MixerGetMidi(), 24);
    EXPECT_EQ(awe::MixerGetTreble(), 8);
    EXPECT_EQ(awe::MixerGetBass(), 8);
    EXPECT_EQ(awe::MixerGetGain(), 1);
    EXPECT_EQ(MixerRegister(0x3C), 0x1F);
    EXPECT_EQ(MixerRegister(0x31), 0xC0);
    EXPECT_EQ(MixerRegister(0x47), 0x80);
}

TEST_F(VirtualCardTest, WritesThroughTheAccessLayerReadBack) {
    awe::MixerSetMaster(17);
    awe::MixerSetTreble(3);
    awe::MixerSetGain(4);
    EXPECT_EQ(awe::MixerGetMaster(), 17);
    EXPECT_EQ(MixerRegister(0x31), 17 << 3);
    EXPECT_EQ(awe::MixerGetTreble(), 3);
    EXPECT_EQ(awe::MixerGetGain(), 4);

    // One register per pointer value and data port.
    awe::EmuWriteWord(0x43, 0xA20, 0x1234);
    awe::EmuWriteWord(0x43, 0xA22, 0x5678);
    awe::EmuWriteWord(0x143, 0xA20, 0x9ABC);
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 0x1234);
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA22), 0x5678);
    EXPECT_EQ(awe::EmuReadWord(0x143, 0xA20), 0x9ABC);
    awe::EmuWriteDword(0x29, 0xA20, 0x0006E000);
    EXPECT_EQ(awe::EmuReadDword(0x29, 0xA20), 0x0006E000u);
    EXPECT_EQ(awe::EmuReadWord(0x29, 0xA22), 0x0006);

    // Data ports 0 and 3 are registers of their own too.
    for (std::uint16_t port : {0x620, 0xE20}) {
        platform::PortOut16(0xE22, 0x43);
        platform::PortOut16(port, port);
        platform::PortOut16(0xE22, 0x44);
        EXPECT_EQ(platform::PortIn16(port), 0);
        platform::PortOut16(0xE22, 0x43);
        EXPECT_EQ(platform::PortIn16(port), port);
    }
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 0x1234);
}

TEST_F(VirtualCardTest, MixerTakesAWordAccessAsIndexThenData) {
    platform::PortOut16(0x224, 0x30 | (0x50 << 8));
    EXPECT_EQ(awe::MixerGetMaster(), 0x50 >> 3);
    EXPECT_EQ(platform::PortIn16(0x224), 0x30 | (0x50 << 8));
}

TEST_F(VirtualCardTest, MixerRegisterZeroResetsTheMixer) {
    awe::MixerSetMaster(3);
    awe::MixerSetBass(15);
    platform::PortOut8(0x224, 0x00);
    platform::PortOut8(0x225, 0x00);
    EXPECT_EQ(awe::MixerGetMaster(), 24);
    EXPECT_EQ(awe::MixerGetBass(), 8);
}

TEST_F(VirtualCardTest, SampleCounterAdvancesAt44100PerSecond) {
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now();
    const std::uint16_t first = awe::EmuReadWord(0x3B, 0xA22);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint16_t second = awe::EmuReadWord(0x3B, 0xA22);
    const auto after = Clock::now();
    const double outer_s = std::chrono::duration<double>(after - before).count();
    ASSERT_LT(outer_s, 1.4) << "too slow to tell a wrap"; // 65536 samples take 1.49 s
    const int advanced = static_cast<std::uint16_t>(second - first);
    // At least the sleep, at most the time around both readings (one count of rounding).
    EXPECT_GE(advanced, 0.030 * 44100 - 1);
    EXPECT_LE(advanced, outer_s * 44100 + 1);
    // Writing it does not stop or set it.
    awe::EmuWriteWord(0x3B, 0xA22, 0);
    awe::EmuWaitSamples(441);
}

TEST_F(VirtualCardTest, PowerCycleBringsBackThePowerOnState) {
    awe::MixerSetMidi(2);
    awe::EmuWriteWord(0x5D, 0xA22, 0x44C3);
    card::PowerCycle();
    EXPECT_EQ(awe::MixerGetMidi(), 24);
    EXPECT_EQ(awe::EmuReadWord(0x5D, 0xA22), 0);
}

TEST_F(VirtualCardTest, StateLivesInTheWindowsDirectoryAndFollowsWindir) {
    awe::MixerSetMaster(5);
    EXPECT_EQ(card::StatePath(), windir.file(card::kStateFileName));
    EXPECT_TRUE(std::filesystem::exists(windir.file(card::kStateFileName)));
    {
        testsupport::TempWindowsDirectory other;
        EXPECT_EQ(awe::MixerGetMaster(), 24);
        awe::MixerSetMaster(9);
        EXPECT_EQ(card::StatePath(), other.file(card::kStateFileName));
    }
    EXPECT_EQ(awe::MixerGetMaster(), 5);
}

TEST_F(VirtualCardTest, InterruptsDisabledTwiceAreEnabledOnce) {
    auto& bus = platform::Ports();
    bus.DisableInterrupts();
    bus.DisableInterrupts();
    bus.EnableInterrupts();
    // Another process would block now if the lock were still held; this one would deadlock.
    awe::EmuWriteWord(0x43, 0xA20, 7);
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 7);
}

// A state file that cannot be trusted is replaced by a card just powered on.
TEST(VirtualCardStateFile, DamagedForeignOrOtherVersionFilesAreRenewed) {
    std::string valid;
    {
        testsupport::TempWindowsDirectory source;
        awe::MixerGetMaster();
        valid = testsupport::ReadFile(source.file(card::kStateFileName));
    }
    ASSERT_GT(valid.size(), sizeof(card::MappedHeader));
    // Every register of the body reads 0xAB if the file is taken as it is.
    std::string poisoned = valid;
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
    cases.push_back({"short", poisoned.substr(0, poisoned.size() - 2), false});
    cases.push_back({"longer", poisoned + std::string(64, '\xAB'), false});
    cases.push_back({"header only", poisoned.substr(0, sizeof(card::MappedHeader)), false});
    cases.push_back({"empty", std::string(), false});
    cases.push_back({"text", std::string("not a card\n"), false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempWindowsDirectory windir;
        testsupport::WriteFile(windir.file(card::kStateFileName), c.bytes);
        EXPECT_EQ(awe::MixerGetMaster(), c.trusted ? 0xAB >> 3 : 24);
        EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), c.trusted ? 0xABAB : 0);
        EXPECT_EQ(std::filesystem::file_size(windir.file(card::kStateFileName)), valid.size());
    }
}

TEST(VirtualCardStateFile, AnUnreachableDirectoryLeavesAnEmptyBus) {
    testsupport::TempWindowsDirectory windir;
    // A directory where the state file cannot be created: a folder in its place.
    std::filesystem::create_directory(windir.file(card::kStateFileName));
    EXPECT_EQ(platform::PortIn8(0x225), 0xFF);
    EXPECT_EQ(awe::EmuReadWord(0x43, 0xA20), 0xFFFF);
    awe::EmuWriteWord(0x43, 0xA20, 1); // swallowed, no crash
    EXPECT_FALSE(card::StateError().empty());
}

} // namespace
