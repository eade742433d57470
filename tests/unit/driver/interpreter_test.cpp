// What a configuration message does to the card, to SBWIN.INI and to the manager library,
// handed to the driver's interpreter with a driver state of the test's own. The card is a
// recording port bus; the manager library a stand-in that logs its calls.
#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "drivers/quintaro/interpreter.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/profile.h"
#include "platform/windows/userservices.h"
#include "sysex/configmessage.h"
#include "tests/support/recordingbus.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/driver/loadeddriver.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Cursor;
using sysex::Bytes;
using testsupport::EmuRegisterWrite;
using testsupport::MixerRegisterWrite;

// Wraps the body between the fixed header with its kind letter and the closing 0xF7. The body goes
// in as given: nothing here packs it to seven bits, so binary records must pass through
// PackSevenBit first.
Bytes Message(std::uint8_t kind, const Bytes& body) {
    Bytes message = {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32, kind};
    message.insert(message.end(), body.begin(), body.end());
    message.push_back(0xF7);
    return message;
}

// The bank number comes first and the path follows without a terminating zero, so the path's
// length comes from the message's size. Bank 5 with "/a" gives three bytes.
Bytes BankBody(std::uint8_t bank, const std::string& path) {
    Bytes body(path.size() + 1);
    body[0] = bank;
    std::copy(path.begin(), path.end(), body.begin() + 1);
    return body;
}

using ReverbWords = decltype(awe::ReverbParameterBlock::words);

// Writes each word low byte first, whatever the byte order of the machine running the test: 0x1234
// becomes 0x34, 0x12.
Bytes ReverbRecord(const ReverbWords& block) {
    Bytes record;
    for (std::uint16_t word : block) {
        record.push_back(static_cast<std::uint8_t>(word & 0xFF));
        record.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return record;
}

// Gives every word of a block a different value, since the index is in effect multiplied by the
// odd number 0x1B71, modulo 0x10000. A swapped or shifted word therefore shows up. Seed 1 starts
// with 0x01F3, 0x1D64.
ReverbWords PatternBlock(std::uint16_t seed) {
    ReverbWords block;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint16_t>(seed * 0x1F3 + i * 0x0B71 + (i << 12));
    return block;
}

// Builds the register writes a block must cause, in the order of the access layer's register
// table. Tests compare the whole list, so an extra, missing or reordered write fails as well as a
// wrong value.
std::vector<EmuRegisterWrite> ReverbWrites(const ReverbWords& block) {
    std::vector<EmuRegisterWrite> writes;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const awe::RegisterAddress& reg = awe::kReverbRegisters[i];
        writes.push_back({reg.pointer, reg.data_port, block[i], false});
    }
    return writes;
}

// A user services whose hourglass sends another buffer to the driver, as another task
// scheduled during a long card operation would.
class ReenteringUserServices : public testsupport::ScriptedUserServices {
public:
    // The cursor change is recorded before the nested call. The pointer is cleared first too, so
    // the nested buffer goes out once, and a Wait cursor set during that call cannot send it
    // again.
    void SetCursor(Cursor cursor) override {
        ScriptedUserServices::SetCursor(cursor);
        if (cursor == Cursor::Wait && driver != nullptr) {
            drivertest::LoadedDriver* d = driver;
            driver = nullptr;
            nested_result = d->Long(nested_message, nested_header);
        }
    }
    // Not owned. Null, as in most tests, makes this class record cursor changes and nothing more.
    drivertest::LoadedDriver* driver = nullptr;
    Bytes nested_message;
    platform::MIDIHDR nested_header{};
    // Keeps this starting value if no nested call takes place, so a test that expects a particular
    // result also proves the call was made.
    std::uint32_t nested_result = 0xFFFFFFFF;
};

class InterpreterTest : public ::testing::Test {
protected:
    InterpreterTest() {
        const fs::path manager = windir.path() / "SYSTEM" / "AWEMAN.DLL";
        fs::remove(manager);
        fs::create_symlink(fs::path(FAKE_SYSTEM_DIR) / "AWEMAN.DLL", manager);
        setenv("FAKE_AWEMAN_LOG", windir.file("AWEMAN.LOG").c_str(), 1);
        unsetenv("FAKE_AWEMAN_FAIL");
        unsetenv("FAKE_AWEMAN_EMULATION");
        platform::SetUserServices(&user);
    }
    ~InterpreterTest() override {
        // Runs before the members are destroyed, so the platform layer does not keep a pointer to
        // a dead user object.
        platform::SetUserServices(nullptr);
        unsetenv("FAKE_AWEMAN_LOG");
        unsetenv("FAKE_AWEMAN_FAIL");
        unsetenv("FAKE_AWEMAN_EMULATION");
    }

    // One buffer, as the driver's device hands it over.
    void Send(const Bytes& buffer) {
        quintaro::ApplyConfigBuffer(driver, buffer.data(),
                                    static_cast<std::uint32_t>(buffer.size()));
    }

    // Returns one line per logged call: the call number, then its arguments. Nothing here empties
    // the log, so a test that sends twice sees the calls of both messages.
    std::vector<std::string> ManagerCalls() const {
        std::istringstream log(testsupport::ReadFile(windir.file("AWEMAN.LOG")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    void RemoveManager() { fs::remove(windir.path() / "SYSTEM" / "AWEMAN.DLL"); }

    std::string Sbwin(const char* section, const std::string& key) const {
        return platform::GetPrivateProfileString(section, key, "<none>", "SBWIN.INI");
    }
    std::string SbwinText() const { return testsupport::ReadFile(windir.file("SBWIN.INI")); }
    void WriteSbwin(const std::string& text) {
        testsupport::WriteFile(windir.file("SBWIN.INI"), text);
    }

    // Declared first, so it is built before the other members and destroyed after them. In the
    // same way the bus must stay above the driver state, which is constructed from it.
    testsupport::TempWindowsDirectory windir;
    testsupport::RecordingBus bus;
    quintaro::DriverState driver{bus};
    ReenteringUserServices user;
};

const std::vector<Cursor> kWaitThenBack = {Cursor::Wait, Cursor::Arrow};

TEST_F(InterpreterTest, ReverbGoesIntoTheCustomBlockAndOnTheChip) {
    const ReverbWords block = PatternBlock(1);
    const Bytes body = sysex::PackSevenBit(ReverbRecord(block));
    // The block is 28 words, 56 bytes. Packing adds one byte for each full group of seven and one
    // more at the end: 56 + 8 + 1 = 65.
    ASSERT_EQ(body.size(), 65u);
    Send(Message('R', body));
    EXPECT_EQ(bus.EmuWrites(), ReverbWrites(block));
    EXPECT_TRUE(bus.MixerWrites().empty());
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    EXPECT_TRUE(ManagerCalls().empty());
}

TEST_F(InterpreterTest, ReverbBodyBeyond56BytesFillsTheBlockAndDropsTheRest) {
    const ReverbWords block = PatternBlock(2);
    Bytes record = ReverbRecord(block);
    // The 30 surplus bytes have a value of their own, so any that reached the block or caused
    // further writes would break the comparison below.
    record.insert(record.end(), 30, 0xEE);
    Send(Message('R', sysex::PackSevenBit(record)));
    EXPECT_EQ(bus.EmuWrites(), ReverbWrites(block));
}

TEST_F(InterpreterTest, ShortReverbBodyReplacesOnlyTheFirstBytesOfTheBlock) {
    const ReverbWords first = PatternBlock(3);
    Send(Message('R', sysex::PackSevenBit(ReverbRecord(first))));
    // Empties only the bus's record. The driver state keeps the first block, and the short message
    // that follows is laid over it.
    bus.Clear();
    // Five bytes: words 0 and 1 and the low byte of word 2.
    Send(Message('R', sysex::PackSevenBit(Bytes{0x11, 0x22, 0x33, 0x44, 0x55})));
    ReverbWords expected = first;
    expected[0] = 0x2211;
    expected[1] = 0x4433;
    // Only the low byte is replaced. With seed 3, word 2 is 0x3CBB, so 0x3C55 is expected. The
    // rest of the block is written out again unchanged.
    expected[2] = static_cast<std::uint16_t>((first[2] & 0xFF00) | 0x55);
    EXPECT_EQ(bus.EmuWrites(), ReverbWrites(expected));
}

TEST_F(InterpreterTest, ChorusWrittenByTheProgramSetsItsFiveRegistersAndTheLastTwoFixed) {
    // Three two-byte values followed by two four-byte values, all low byte first: 0x00, 0xE6 is
    // 0xE600, and 0x6D, 0, 0, 0 is 0x6D. Packed, the 14 bytes become 14 + 2 + 1 = 17.
    const Bytes record = {0x00, 0xE6, 0xF6, 0x03, 0x2C, 0xBC, 0, 0, 0, 0, 0x6D, 0, 0, 0};
    const Bytes body = sysex::PackSevenBit(record);
    ASSERT_EQ(body.size(), 17u);
    Send(Message('C', body));
    // The first five values come from the message. The closing 0x8000 and 0 are written whatever
    // the message says.
    const std::uint32_t values[] = {0xE600, 0x03F6, 0xBC2C, 0, 0x6D, 0x8000, 0};
    std::vector<EmuRegisterWrite> expected;
    for (std::size_t i = 0; i < 7; ++i)
        expected.push_back({awe::kChorusRegisters[i].pointer, awe::kChorusRegisters[i].data_port,
                            values[i], i >= 3});
    EXPECT_EQ(bus.EmuWrites(), expected);
}

TEST_F(InterpreterTest, ChorusTakesTheFirst14UnpackedBytes) {
    // The values 1 to 5 are all different, so a field read from the wrong offset ends up visibly
    // in the wrong register.
    Bytes record = {1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    record.insert(record.end(), {0xFF, 0xFF, 0xFF});
    Send(Message('C', sysex::PackSevenBit(record)));
    const auto writes = bus.EmuWrites();
    ASSERT_EQ(writes.size(), 7u);
    const std::uint32_t values[] = {1, 2, 3, 4, 5, 0x8000, 0};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(writes[i].value, values[i]) << i;
}

TEST_F(InterpreterTest, MixerMessageSetsLevelsEqualizerAndGainAndRecordsTheEqualizer) {
    Send(Message('M', {20, 8, 8, 26, 26, 11, 5, 4}));
    // Levels of up to 31 are shifted left by three, so 20 gives 0xA0 and 26 gives 0xD0. The tone
    // level 8 is shifted by four to 0x80. The gain factor is held as a power of two in the top two
    // bits: 4 is 2 << 6, or 0x80, and 1 is 0x00.
    const std::vector<MixerRegisterWrite> mixer{
        {0x30, 0xA0}, {0x31, 0xA0}, // master 20
        {0x44, 0x80}, {0x45, 0x80}, // treble 8
        {0x46, 0x80}, {0x47, 0x80}, // bass 8
        {0x32, 0xD0}, {0x33, 0xD0}, // voice 26
        {0x34, 0xD0}, {0x35, 0xD0}, // MIDI 26
        {0x41, 0x80}, {0x42, 0x80}, // gain x4
    };
    EXPECT_EQ(bus.MixerWrites(), mixer);

    // The equalizer as the access layer writes bass 5, treble 11.
    const std::vector<EmuRegisterWrite> driver_eq = bus.EmuWrites();
    // Copied before the bus is cleared, because the order checks further down need the driver's
    // own sequence of port writes.
    const auto log = bus.Log();
    bus.Clear();
    awe::CardPorts ports(bus);
    awe::EffectsEngine(ports).ApplyEmuEqualizer(5, 11);
    EXPECT_EQ(driver_eq, bus.EmuWrites());
    // Two empty lists would also compare equal, so this makes sure the equalizer was written at
    // all.
    EXPECT_FALSE(driver_eq.empty());

    // The gain comes after the equalizer, the levels before it.
    std::size_t last_emu = 0, gain = 0, first_emu = log.size();
    // Ports from 0x620 up belong to the synthesizer chip, and a write of 0x41 to 0x224 selects the
    // first gain register. If that selection never occurs, gain stays 0 and the comparison after
    // the loop fails.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].port >= 0x620)
            last_emu = i, first_emu = std::min(first_emu, i);
        if (log[i].port == 0x224 && log[i].value == 0x41 && gain == 0)
            gain = i;
    }
    EXPECT_LT(last_emu, gain);
    for (std::size_t i = first_emu; i < log.size(); ++i)
        if (log[i].port == 0x224) {
            EXPECT_GE(log[i].value, 0x41) << "a level written after the equalizer";
        }

    EXPECT_EQ(Sbwin("AWE32", "Treble"), "11");
    EXPECT_EQ(Sbwin("AWE32", "Bass"), "5");
    EXPECT_LT(SbwinText().find("Treble=11"), SbwinText().find("Bass=5"));
    EXPECT_TRUE(ManagerCalls().empty());
}

TEST_F(InterpreterTest, ARepeatedMixerMessageLeavesSbwinAsItIs) {
    Send(Message('M', {20, 8, 8, 26, 26, 11, 5, 4}));
    // The settings file is updated by moving a new file over the old one, which gives it another
    // inode. An unchanged inode therefore means that no write took place, which comparing the text
    // could not show.
    const auto inode = [&] {
        struct stat st {};
        stat(windir.file("SBWIN.INI").c_str(), &st);
        return st.st_ino;
    };
    const auto first = inode();
    // Master level and gain differ from the first message, but treble and bass are the same, and
    // only those two are recorded.
    Send(Message('M', {10, 8, 8, 26, 26, 11, 5, 1}));
    EXPECT_EQ(inode(), first) << "the file was rewritten with the values it holds";
    Send(Message('M', {10, 8, 8, 26, 26, 11, 4, 1}));
    EXPECT_EQ(Sbwin("AWE32", "Treble"), "11");
    EXPECT_EQ(Sbwin("AWE32", "Bass"), "4");
}

// Treble and bass go into SBWIN.INI together: one lock, one replacement of the file, so that a
// program holding the file's lock makes a mixer message wait once, not once a key.
TEST_F(InterpreterTest, TheEqualizerIsRecordedInOneWriteOfSbwin) {
    // Both keys start with values other than those sent, so both have to change. The final text
    // also shows that their order is kept.
    WriteSbwin("[AWE32]\nTreble=6\nBass=6\n");
    // Non-blocking, so that the read loop ends once the queued events are used up instead of
    // waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the directory and not the file, since a watch on the file would follow the old inode
    // once it is replaced. It is set after the file is prepared and before the message goes out,
    // so only the driver's replacements are counted.
    ASSERT_GE(inotify_add_watch(watch, windir.path().c_str(), IN_MOVED_TO), 0);
    Send(Message('M', {20, 8, 8, 26, 26, 11, 5, 4}));
    int replaced = 0;
    alignas(inotify_event) char events[4096];
    // One read may return several events of different lengths. Each is a fixed header followed by
    // len bytes of zero-padded name, so the step to the next event must include both.
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "SBWIN.INI")
                ++replaced;
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(SbwinText(), "[AWE32]\nTreble=11\nBass=5\n");
}

TEST_F(InterpreterTest, TheCardIsAlwaysAtTheStandardPortsWhateverTheHostUses) {
    // A host with card ports of its own on the same bus, set to a card at 0x280, as MERIDOLA
    // may be.
    awe::CardPorts host(bus);
    host.SetEmuBasePort(0x680);
    awe::MixerSetMaster(host, 3);
    bus.Clear();
    Send(Message('M', {20, 8, 8, 26, 26, 11, 5, 4}));
    EXPECT_EQ(bus.MixerWrites(0x220).size(), 12u);
    // The mixer's address and data ports, and the synthesizer's ports for a base of 0x620, such as
    // 0xA20 = 0x620 + 0x400. A single write relative to the host's base of 0x680 falls outside
    // this set.
    const std::set<std::uint16_t> standard = {0x224, 0x225, 0xA20, 0xA22, 0xA24, 0xE22};
    for (const auto& write : bus.Writes())
        EXPECT_TRUE(standard.count(write.port)) << write;
    EXPECT_FALSE(bus.EmuWrites(0x620).empty());
}

TEST_F(InterpreterTest, MixerBodyLongerThan8BytesUsesTheFirst8) {
    // Master 31 gives 31 << 3 = 0xF8 as the first write, and gain 1 gives 0x00 as the last. The
    // two 99s must have no effect.
    Send(Message('M', {31, 0, 0, 0, 0, 6, 6, 1, 99, 99}));
    EXPECT_EQ(bus.MixerWrites().front(), (MixerRegisterWrite{0x30, 0xF8}));
    EXPECT_EQ(bus.MixerWrites().back(), (MixerRegisterWrite{0x42, 0x00}));
    EXPECT_EQ(Sbwin("AWE32", "Treble"), "6");
}

TEST_F(InterpreterTest, EqualizerOutsideItsRangeIsNeitherAppliedNorRecorded) {
    WriteSbwin("[AWE32]\nTreble=3\nBass=4\n");
    // Treble 12 is one past the highest accepted value. Bass 5 is valid by itself, but the pair is
    // applied or dropped together. The levels and the gain still go out, hence twelve mixer
    // writes.
    Send(Message('M', {20, 8, 8, 26, 26, 12, 5, 4}));
    EXPECT_TRUE(bus.EmuWrites().empty());
    EXPECT_EQ(bus.MixerWrites().size(), 12u);
    EXPECT_EQ(SbwinText(), "[AWE32]\nTreble=3\nBass=4\n");
}

TEST_F(InterpreterTest, MessagesTooShortForTheirKindAreIgnoredWhole) {
    WriteSbwin("[AWE32]\nTreble=3\n");
    const struct {
        const char* name;
        Bytes buffer;
    } cases[] = {
        {"mixer with 7 bytes", Message('M', {20, 8, 8, 26, 26, 11, 5})},
        {"mixer with no body", Message('M', {})},
        {"chorus unpacking to 13 bytes", Message('C', sysex::PackSevenBit(Bytes(13, 0x42)))},
        {"chorus with no body", Message('C', {})},
        {"emulation without its number", Message('E', {})},
        {"user bank without its number", Message('U', {})},
        {"only the header", {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32, 0xF7}},
    };
    // The cases share one bus and one manager log, which are not cleared in between. A case that
    // leaves something behind makes the later ones fail too, so look at the first failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.buffer);
        EXPECT_TRUE(bus.Log().empty());
        EXPECT_TRUE(ManagerCalls().empty());
        EXPECT_TRUE(user.CursorChanges().empty());
        EXPECT_EQ(SbwinText(), "[AWE32]\nTreble=3\n");
    }
}

TEST_F(InterpreterTest, WhatIsNoConfigurationMessageIsHandedBackUntouched) {
    const struct {
        const char* name;
        Bytes buffer;
    } cases[] = {
        {"another kind letter", Message('X', {1, 2, 3})},
        {"a lower-case kind letter", Message('m', {20, 8, 8, 26, 26, 11, 5, 4})},
        {"another maker's SysEx", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
        {"a header later in the buffer",
         [] {
             Bytes b = Message('M', {20, 8, 8, 26, 26, 11, 5, 4});
             // Puts one byte before an otherwise valid message, to show that the header is
             // accepted only at the very start of the buffer.
             b.insert(b.begin(), 0xFE);
             return b;
         }()},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.buffer);
        EXPECT_TRUE(bus.Log().empty());
        EXPECT_TRUE(ManagerCalls().empty());
        EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    }
}

TEST_F(InterpreterTest, EmulationChangeSetsItUnderTheWaitCursorAndRecordsIt) {
    // Makes the manager report emulation 0 as current, so that 2 is a real change. The calls are
    // then open (901), ask for the current emulation (906), set it (907) and close (902).
    setenv("FAKE_AWEMAN_EMULATION", "0", 1);
    Send(Message('E', {2}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "906", "907 2", "902"}));
    EXPECT_EQ(Sbwin("AWE32", "Synthesizer"), "2");
    EXPECT_EQ(user.CursorChanges(), kWaitThenBack);
    EXPECT_TRUE(bus.Log().empty());
}

TEST_F(InterpreterTest, EmulationAlreadyCurrentOpensAndClosesAndWritesNothing) {
    setenv("FAKE_AWEMAN_EMULATION", "3", 1);
    Send(Message('E', {3}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "906", "902"}));
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    EXPECT_TRUE(user.CursorChanges().empty());
}

TEST_F(InterpreterTest, EmulationIsRecordedEvenWhenTheManagerFailsToSetIt) {
    // The set call fails, yet the manager is still closed and the requested number still recorded.
    setenv("FAKE_AWEMAN_FAIL", "907", 1);
    Send(Message('E', {1}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "906", "907 1", "902"}));
    EXPECT_EQ(Sbwin("AWE32", "Synthesizer"), "1");
}

TEST_F(InterpreterTest, EmulationWithoutAnOpenManagerChangesNothing) {
    // When opening fails, nothing else is called, not even the close. The second half repeats the
    // message with no library at all, and the log must still hold just the one earlier line.
    setenv("FAKE_AWEMAN_FAIL", "901", 1);
    Send(Message('E', {1}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901"}));
    RemoveManager();
    Send(Message('E', {1}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901"}));
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    EXPECT_TRUE(user.CursorChanges().empty());
}

TEST_F(InterpreterTest, UserBankLoadRecordsThePathThenLoadsUnderTheWaitCursor) {
    Send(Message('U', BankBody(5, "/banks/Piano.sbk")));
    EXPECT_EQ(Sbwin("UserBank", "User05"), "/banks/Piano.sbk");
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "908 5 /banks/Piano.sbk", "902"}));
    EXPECT_EQ(user.CursorChanges(), kWaitThenBack);
}

TEST_F(InterpreterTest, UserBankAlreadyRecordedWithTheSamePathDoesNothing) {
    const std::string ini = "[UserBank]\nUser05=/banks/Piano.sbk\n";
    WriteSbwin(ini);
    Send(Message('U', BankBody(5, "/banks/Piano.sbk")));
    EXPECT_TRUE(ManagerCalls().empty());
    EXPECT_TRUE(user.CursorChanges().empty());
    EXPECT_EQ(SbwinText(), ini);
}

TEST_F(InterpreterTest, UserBankPathInAnotherLetterCaseLoadsAndRewritesTheKey) {
    WriteSbwin("[UserBank]\nUser05=/banks/Piano.sbk\n");
    // Only the letter case differs from the recorded path. The comparison is exact, so this counts
    // as a new bank.
    Send(Message('U', BankBody(5, "/banks/PIANO.SBK")));
    EXPECT_EQ(Sbwin("UserBank", "User05"), "/banks/PIANO.SBK");
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "908 5 /banks/PIANO.SBK", "902"}));
}

TEST_F(InterpreterTest, UserBankKeysHaveTwoDigits) {
    Send(Message('U', BankBody(0, "/b/zero.sbk")));
    Send(Message('U', BankBody(99, "/b/last.sbk")));
    EXPECT_EQ(Sbwin("UserBank", "User00"), "/b/zero.sbk");
    EXPECT_EQ(Sbwin("UserBank", "User99"), "/b/last.sbk");
}

TEST_F(InterpreterTest, UserBankFrom100OnHasNoKeyAndAlwaysLoads) {
    // With no key to compare against, the second identical message cannot be recognised as a
    // repeat and must load the bank again.
    Send(Message('U', BankBody(120, "/banks/big.sbk")));
    Send(Message('U', BankBody(120, "/banks/big.sbk")));
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    const std::vector<std::string> once = {"901", "908 120 /banks/big.sbk", "902"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(ManagerCalls(), twice);
}

TEST_F(InterpreterTest, ClearingAUserBankLeavesItsKeyEmpty) {
    // The second key checks that clearing bank 7 leaves its neighbour alone.
    WriteSbwin("[UserBank]\nUser07=/banks/Strings.sbk\nUser08=/banks/Brass.sbk\n");
    // A body of just the bank number, without a path, asks for the bank to be cleared, which is
    // manager call 910.
    Send(Message('U', {7}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "910 7", "902"}));
    EXPECT_EQ(SbwinText(), "[UserBank]\nUser07=\nUser08=/banks/Brass.sbk\n");
    EXPECT_TRUE(user.CursorChanges().empty());
}

TEST_F(InterpreterTest, ClearingFrom100OnTouchesNoSettings) {
    Send(Message('U', {100}));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "910 100", "902"}));
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
}

TEST_F(InterpreterTest, WithoutTheManagerLibraryReverbStillAppliesAndALoadStillRecordsItsPath) {
    RemoveManager();
    const ReverbWords block = PatternBlock(4);
    Send(Message('R', sysex::PackSevenBit(ReverbRecord(block))));
    EXPECT_EQ(bus.EmuWrites(), ReverbWrites(block));

    // A load records its path before it needs the library, and sets the wait cursor even though no
    // library can be opened.
    Send(Message('U', BankBody(5, "/banks/Piano.sbk")));
    EXPECT_EQ(Sbwin("UserBank", "User05"), "/banks/Piano.sbk");
    EXPECT_EQ(user.CursorChanges(), kWaitThenBack);

    // A clear needs the library before it touches the settings.
    WriteSbwin("[UserBank]\nUser07=/banks/Strings.sbk\n");
    Send(Message('U', {7}));
    EXPECT_EQ(SbwinText(), "[UserBank]\nUser07=/banks/Strings.sbk\n");
    EXPECT_TRUE(ManagerCalls().empty());
}

TEST_F(InterpreterTest, AFailedLoadKeepsTheRecordedPath) {
    // Because the path stays recorded after the failure, the same message sent again would be
    // taken as already loaded and do nothing.
    setenv("FAKE_AWEMAN_FAIL", "908", 1);
    Send(Message('U', BankBody(3, "/banks/broken.sbk")));
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "908 3 /banks/broken.sbk", "902"}));
    EXPECT_EQ(Sbwin("UserBank", "User03"), "/banks/broken.sbk");
}

TEST_F(InterpreterTest, PathBytesAbove0x7FArriveDropped) {
    // The hex escape ends at the l, which is no hex digit, so the path holds the single byte 0xE9.
    // That byte is left out and the rest of the path is used.
    Send(Message('U', BankBody(2, "/banks/m\xE9lodie.sbk")));
    EXPECT_EQ(Sbwin("UserBank", "User02"), "/banks/mlodie.sbk");
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "908 2 /banks/mlodie.sbk", "902"}));
}

TEST_F(InterpreterTest, APathWithAControlCharacterIsIgnored) {
    // Written into the settings file as it stands, the line breaks would start a section and a key
    // of their own. The whole message is dropped, so no bank is loaded either.
    Send(Message('U', BankBody(2, "/banks/a.sbk\n[AWE32]\nSynthesizer=3")));
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    EXPECT_TRUE(ManagerCalls().empty());
}

// Through the loaded driver, which reaches the card of the test's Windows directory.
TEST_F(InterpreterTest, ABufferSentDuringABankLoadIsRefusedAndNotApplied) {
    drivertest::LoadedDriver loaded;
    // Arms the nested send: the load's wait cursor makes the user object send the mixer message
    // while the outer call is still running.
    user.driver = &loaded;
    user.nested_message = Message('M', {20, 8, 8, 26, 26, 11, 5, 4});
    platform::MIDIHDR header{};
    ASSERT_EQ(loaded.Long(Message('U', BankBody(5, "/banks/Piano.sbk")), header),
              platform::MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, platform::MHDR_DONE);
    EXPECT_EQ(user.nested_result, platform::MIDIERR_NOTREADY);
    // A refused buffer is not marked done, unlike the outer one, whose header carries MHDR_DONE.
    EXPECT_EQ(user.nested_header.dwFlags, 0u);
    awe::CardPorts card_ports(card::Open());
    // The mixer message would have set the master level to 20, so 24 shows that it had no effect
    // on the card.
    EXPECT_EQ(awe::MixerGetMaster(card_ports), 24) << "the refused mixer message reached the card";
    EXPECT_EQ(Sbwin("AWE32", "Treble"), "<none>");
    // The outer message was applied all the same.
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "908 5 /banks/Piano.sbk", "902"}));
}

TEST_F(InterpreterTest, TwoMessagesInOneBufferAreReadAsTheFirstKind) {
    // The kind is taken from the first header alone. The mixer message behind it becomes surplus
    // body bytes of the emulation change, so nothing reaches the card.
    Bytes buffer = Message('E', {1});
    const Bytes mixer = Message('M', {20, 8, 8, 26, 26, 11, 5, 4});
    buffer.insert(buffer.end(), mixer.begin(), mixer.end());
    setenv("FAKE_AWEMAN_EMULATION", "0", 1);
    Send(buffer);
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"901", "906", "907 1", "902"}));
    EXPECT_TRUE(bus.Log().empty());
}

} // namespace
