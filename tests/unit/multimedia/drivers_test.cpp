// The drivers we ship: the card's MIDI synth and the MIDI Monitor, through the host and at
// their exports.
#include "card/synth.h"
#include "platform/windows/driverhost.h"
#include "platform/windows/handles.h"
#include "platform/windows/midiout.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/profile.h"
#include "tests/support/testwindir.h"
#include "tests/unit/multimedia/testdriverlibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>

using namespace platform;
using testsupport::TempWindowsDirectory;

namespace {

// Device numbers follow the keys that SetUp writes: midi gives 0 and midi1 gives 1, as each driver
// has one device.
constexpr std::uint16_t kSynth = 0;
constexpr std::uint16_t kMonitor = 1;

// Runs the built drivers through the host, each test in a Windows directory of its own. Drivers
// load on first use and then stay loaded in the process, so a test must both start and end with
// them unloaded, or it would go on with libraries loaded for another directory.
class DriversTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever an earlier test left loaded, so that the next device call reads the
        // section written below.
        UnloadMidiDrivers();
        for (const char* file : {"awe32syn.drv", "midimon.drv"})
            LinkSystemFile(windir.path(), file, testsupport::BuiltSystemDir() / file);
        WriteDriversSection(windir.path(), {"midi=awe32syn.drv", "midi1=midimon.drv"});
    }
    // An open device is closed before its driver goes. Messages that closing or unloading posted
    // are delivered last, so none waits for the next test.
    void TearDown() override {
        if (handle != 0)
            midiOutClose(handle);
        UnloadMidiDrivers();
        DispatchPostedMessages();
    }

    // The monitor's log without the time stamps.
    std::vector<std::string> LoggedMessages() {
        // A log line is a decimal time stamp, one space and the bytes in hex, so "15 90 3C 64"
        // gives the stamp 15 and the message "90 3C 64".
        std::vector<std::string> messages;
        std::istringstream log(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
        std::string line;
        unsigned long long last_stamp = 0;
        while (std::getline(log, line)) {
            const auto space = line.find(' ');
            EXPECT_NE(space, std::string::npos) << line;
            const std::string stamp = line.substr(0, space);
            EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << line;
            const unsigned long long value = std::stoull(stamp);
            // Equal stamps pass, since several messages can fall into one tick of the clock. Only
            // a step backwards fails.
            EXPECT_GE(value, last_stamp) << "time went back";
            last_stamp = value;
            messages.push_back(line.substr(space + 1));
        }
        return messages;
    }

    TempWindowsDirectory windir{false};
    // Kept in the fixture so that TearDown can close the device even when an ASSERT ends the test
    // early.
    HMIDIOUT handle = 0;
};

TEST_F(DriversTest, BothDevicesAreListedByNameAndRegisterTheirDescriptions) {
    // The first device call loads the drivers, so it has to come before the descriptions are
    // looked up in CONTROL.INI.
    ASSERT_EQ(midiOutGetNumDevs(), 2);
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(kSynth, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Sound Blaster AWE32 MIDI Synth");
    ASSERT_EQ(midiOutGetDevCaps(kMonitor, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "MIDI Monitor");
    EXPECT_EQ(caps.wTechnology, MOD_MIDIPORT);
    EXPECT_EQ(
        GetPrivateProfileString("drivers.desc", std::string_view("midimon.drv"), "", "CONTROL.INI"),
        "MIDI Monitor");
    EXPECT_EQ(GetPrivateProfileString("drivers.desc", std::string_view("awe32syn.drv"), "",
                                      "CONTROL.INI"),
              "Sound Blaster AWE32 MIDI Synth");
}

TEST_F(DriversTest, DescriptionAlreadyThereIsKept) {
    // The entry has to be there before the drivers load, which the count below brings about.
    WritePrivateProfileString("drivers.desc", std::string_view("midimon.drv"),
                              std::string_view("My own monitor"), "CONTROL.INI");
    ASSERT_EQ(midiOutGetNumDevs(), 2);
    EXPECT_EQ(
        GetPrivateProfileString("drivers.desc", std::string_view("midimon.drv"), "", "CONTROL.INI"),
        "My own monitor");
}

TEST_F(DriversTest, MonitorLogsEachShortMessageWithTheBytesItsStatusTakes) {
    struct Case {
        std::uint32_t message;
        const char* logged;
    };
    // The status is the low byte, so 0x00643C90 is logged as 90 3C 64. The order of the rows
    // matters: 0x40 is no status byte, so its row must stay directly behind the pitch bend from
    // which it takes its length.
    const std::array<Case, 8> cases{{
        {0x00643C90, "90 3C 64"}, // note on: two data bytes
        {0x00004080, "80 40 00"}, // note off with velocity 0 keeps its zero
        {0x000000C1, "C1 00"},    // program change: one
        {0x00007FD2, "D2 7F"},    // channel pressure: one
        {0x004000E3, "E3 00 40"}, // pitch bend: two
        {0x00000040, "40 00"},    // running status after a pitch bend: its two data bytes
        {0x000000F8, "F8"},       // clock: none
        {0x00007BBF, "BF 7B 00"}, // all notes off
    }};
    ASSERT_EQ(midiOutOpen(&handle, kMonitor, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Grows by one line a round and is compared with the whole log, so a repeated line or a change
    // to an earlier one shows up too.
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(midiOutShortMsg(handle, c.message), MMSYSERR_NOERROR);
        expected.push_back(c.logged);
        // Each line is in the file as soon as the call returns.
        EXPECT_EQ(LoggedMessages(), expected);
    }
}

TEST_F(DriversTest, MonitorLogsALongMessageWholeAndGivesItBackDone) {
    SetTaskHandler(nullptr);
    std::vector<std::uint16_t> posted;
    const HWND window = CreateMessageWindow(
        [&](std::uint16_t message, std::uint16_t, std::uintptr_t) { posted.push_back(message); });
    ASSERT_EQ(midiOutOpen(&handle, kMonitor, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    // The 00 in the middle must not end the message early; its length comes from dwBufferLength.
    std::array<std::uint8_t, 11> bytes{0xF0, 0x41, 0x57, 0x45, 0x33, 0x32,
                                       0x4D, 0x00, 0x1F, 0x7F, 0xF7};
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = bytes.size();
    ASSERT_EQ(midiOutPrepareHeader(handle, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(handle, &header, sizeof header), MMSYSERR_NOERROR);
    // An exact comparison: the buffer is already done when the call returns, and no flag besides
    // these two may be set.
    EXPECT_EQ(header.dwFlags, MHDR_PREPARED | MHDR_DONE);
    // Window notifications are only posted, so MOM_OPEN and MOM_DONE reach the lambda here, after
    // the buffer itself was marked done.
    DispatchPostedMessages();
    EXPECT_EQ(posted, (std::vector<std::uint16_t>{MOM_OPEN, MOM_DONE}));
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"F0 41 57 45 33 32 4D 00 1F 7F F7"});
    DestroyMessageWindow(window);
}

// A long message that arrives while one is being handled (here: from the MOM_DONE callback,
// which runs inside the first) is refused, and the first one still completes.
MIDIHDR* nested_header = nullptr;
// Starts as a different error from the one expected, so a callback that never ran cannot pass for
// the refusal.
MMRESULT nested_result = MMSYSERR_ERROR;
void SendAgainOnDone(HMIDIOUT handle, std::uint16_t message, std::uint32_t, std::uintptr_t,
                     std::uintptr_t) {
    if (message == MOM_DONE && nested_header != nullptr) {
        MIDIHDR* header = nested_header;
        // Cleared before the send, so that the MOM_DONE of a later message, such as the second
        // header's own, does not send once more.
        nested_header = nullptr;
        nested_result = midiOutLongMsg(handle, header, sizeof *header);
    }
}

// Adds the device number as a parameter, so both drivers have to show the same refusal.
class LongMessageGuardTest : public DriversTest,
                             public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(LongMessageGuardTest, SecondLongMessageDuringTheFirstIsNotReady) {
    // The callback has to be a function, because that runs inside the driver's handling of the
    // first message. A posted notification would arrive only after the first send was over.
    ASSERT_EQ(midiOutOpen(&handle, GetParam(), reinterpret_cast<std::uintptr_t>(&SendAgainOnDone),
                          0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Both headers can point to the same two bytes, as only their flags are compared.
    std::array<std::uint8_t, 2> bytes{0xF0, 0xF7};
    MIDIHDR first{};
    MIDIHDR second{};
    for (MIDIHDR* header : {&first, &second}) {
        header->lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
        header->dwBufferLength = bytes.size();
        ASSERT_EQ(midiOutPrepareHeader(handle, header, sizeof *header), MMSYSERR_NOERROR);
    }
    // Arms the callback for the next MOM_DONE, which must come from the first header.
    nested_header = &second;
    EXPECT_EQ(midiOutLongMsg(handle, &first, sizeof first), MMSYSERR_NOERROR);
    EXPECT_EQ(nested_result, MIDIERR_NOTREADY);
    EXPECT_TRUE(first.dwFlags & MHDR_DONE);
    // The refused header keeps its preparation and is not marked done, so the same header can be
    // sent again below.
    EXPECT_FALSE(second.dwFlags & MHDR_DONE);
    // Afterwards the driver takes long messages again.
    EXPECT_EQ(midiOutLongMsg(handle, &second, sizeof second), MMSYSERR_NOERROR);
    EXPECT_TRUE(second.dwFlags & MHDR_DONE);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LongMessageGuardTest, ::testing::Values(kSynth, kMonitor));

TEST_F(DriversTest, SynthDriverFeedsTheCardsSynthesizer) {
    // The counts below are totals, so the synthesizer has to start from a known state.
    card::ResetSynth();
    ASSERT_EQ(midiOutOpen(&handle, kSynth, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x00643C90), MMSYSERR_NOERROR);
    std::array<std::uint8_t, 4> bytes{0xF0, 0x7E, 0x09, 0xF7};
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = bytes.size();
    ASSERT_EQ(midiOutPrepareHeader(handle, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(handle, &header, sizeof header), MMSYSERR_NOERROR);
    card::SynthStatus status = card::ReadSynthStatus();
    // Short and long messages are counted apart, one of each here. The SysEx does not appear in
    // the list of last messages, where the note is still at the end.
    EXPECT_EQ(status.received, 1u);
    EXPECT_EQ(status.long_received, 1u);
    ASSERT_FALSE(status.last.empty());
    EXPECT_EQ(status.last.back(), "90 3C 64");

    // A reset silences every channel.
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    status = card::ReadSynthStatus();
    // The note plus one All Notes Off (controller 7B) for each of 16 channels makes 17. Entry 0 is
    // the note, and entries 1 to 16 run from status B0 to BF.
    EXPECT_EQ(status.received, 17u);
    ASSERT_EQ(status.last.size(), 17u);
    EXPECT_EQ(status.last[1], "B0 7B 00");
    EXPECT_EQ(status.last[16], "BF 7B 00");
}

// The rules both drivers keep at their MODMESSAGE export, whoever calls it.
class DriverExportTest : public ::testing::TestWithParam<const char*> {
protected:
    // Opens the built library directly, with no drivers section and no midiOut call, so the
    // answers are the driver's own and not the result of checks in the host.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(driver.Open(testsupport::BuiltSystemDir() / GetParam(), error)) << error;
    }
    // Declared before the driver and therefore destroyed after it, so the directory outlasts the
    // loaded library.
    TempWindowsDirectory windir{false};
    InstallableDriver driver;
};

TEST_P(DriverExportTest, KeepsTheDeviceIdCapabilityAndOpenRules) {
    // The first argument is the device number. Each driver has one device, so number 1 is refused
    // even when the message only asks for the count.
    EXPECT_EQ(driver.SendModMessage(0, MODM_GETNUMDEVS, 0, 0, 0), 1u);
    EXPECT_EQ(driver.SendModMessage(1, MODM_GETNUMDEVS, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(driver.SendModMessage(0, 0, 0, 0, 0), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(driver.SendModMessage(0, 10, 0, 0, 0), MMSYSERR_NOTSUPPORTED);

    std::array<std::uint8_t, 80> buffer;
    // The filler shows how far a copy went. A size of 20 must leave byte 20 alone. A size of 80
    // must fill byte 44 but leave byte 50 alone, because the record is 50 bytes long.
    buffer.fill(0xEE);
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    // Only the low 16 bits of the size count: 0x10014 is 20.
    EXPECT_EQ(driver.SendModMessage(0, MODM_GETDEVCAPS, 0, address, 0x10014), 0u);
    EXPECT_EQ(buffer[4], 1); // driver version
    EXPECT_EQ(buffer[20], 0xEE);
    EXPECT_EQ(driver.SendModMessage(0, MODM_GETDEVCAPS, 0, address, 80), 0u);
    EXPECT_EQ(buffer[44], 0xFF);
    EXPECT_EQ(buffer[50], 0xEE);

    MIDIOPENDESC first{};
    first.hMidi = 7;
    MIDIOPENDESC second{};
    second.hMidi = 8;
    EXPECT_EQ(driver.SendModMessage(0, MODM_OPEN, 0, reinterpret_cast<std::uintptr_t>(&first), 0),
              MMSYSERR_NOERROR);
    // The device takes one client at a time, so the second is refused until the first has closed.
    EXPECT_EQ(driver.SendModMessage(0, MODM_OPEN, 0, reinterpret_cast<std::uintptr_t>(&second), 0),
              MMSYSERR_ALLOCATED);
    EXPECT_EQ(driver.SendModMessage(0, MODM_CLOSE, 0, 0, 0), MMSYSERR_NOERROR);
    // A close with nothing open succeeds as well, and the open that follows must still work.
    EXPECT_EQ(driver.SendModMessage(0, MODM_CLOSE, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(driver.SendModMessage(0, MODM_OPEN, 0, reinterpret_cast<std::uintptr_t>(&second), 0),
              MMSYSERR_NOERROR);
    EXPECT_EQ(driver.SendModMessage(0, MODM_CLOSE, 0, 0, 0), MMSYSERR_NOERROR);

    // Without a client a long message is still taken and marked done; preparing is not needed.
    std::array<std::uint8_t, 2> bytes{0xF0, 0xF7};
    // Starts with all flags clear, which lets the exact comparisons below follow each bit: sending
    // sets MHDR_DONE, preparing adds MHDR_PREPARED, and unpreparing takes away that bit alone.
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = bytes.size();
    const auto header_address = reinterpret_cast<std::uintptr_t>(&header);
    EXPECT_EQ(driver.SendModMessage(0, MODM_LONGDATA, 0, header_address, sizeof header), 0u);
    EXPECT_EQ(header.dwFlags, MHDR_DONE);
    EXPECT_EQ(driver.SendModMessage(0, MODM_PREPARE, 0, header_address, sizeof header), 0u);
    EXPECT_EQ(header.dwFlags, MHDR_DONE | MHDR_PREPARED);
    EXPECT_EQ(driver.SendModMessage(0, MODM_UNPREPARE, 0, header_address, sizeof header), 0u);
    EXPECT_EQ(header.dwFlags, MHDR_DONE);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverExportTest,
                         ::testing::Values("awe32syn.drv", "midimon.drv"));

} // namespace
