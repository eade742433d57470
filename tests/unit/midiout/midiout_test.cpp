// MIDI output routing, observed where the messages arrive: the recording test driver, the MIDI
// Monitor's log, and a recorder in place of the manager library.
#include "access/awemanager.h"
#include "card/synth.h"
#include "platform/windows/midiout.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/userservices.h"
#include "station/midiout.h"
#include "tests/support/testwindir.h"
#include "tests/unit/multimedia/testdriverlibrary.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace platform;
using station::DeviceClosed;
using station::MidiOutput;
using testsupport::TempWindowsDirectory;

namespace {

// Answers every message box with OK at once and keeps the request, so a test can check what the
// user would have been told. The file dialogs return no name.
class RecordingUser final : public UserServices {
public:
    std::vector<MessageBoxRequest> boxes;
    MsgResult MessageBox(const MessageBoxRequest& request) override {
        boxes.push_back(request);
        return MsgResult::OK;
    }
    void MessageBeep() override {}
    Cursor GetCursor() override { return Cursor::Arrow; }
    void SetCursor(Cursor) override {}
    std::optional<std::string> OpenFileDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> SaveFileDialog(const FileDialogRequest&) override { return {}; }
};

// Test driver first (devices 0 and 1), then the card's synth (2) and the monitor (3).
constexpr int kTestEntry = 1; // list entry of test device 0
// A device number, not a list entry: entry 0 is the manager, so device n is selected as entry n +
// 1.
constexpr std::uint16_t kMonitorDevice = 3;

// Gives each test its own Windows directory with three drivers, and a MidiOutput whose two routes
// can both be watched: the driver's recorded calls on one side, to_manager on the other.
class MidiOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drivers loaded by an earlier test belong to another directory, so they go before the new
        // one is filled.
        UnloadMidiDrivers();
        LinkSystemFile(windir.path(), "testdrv.drv", TestDriverDir() / "testdrv.drv");
        for (const char* file : {"awe32syn.drv", "midimon.drv"})
            LinkSystemFile(windir.path(), file, testsupport::BuiltSystemDir() / file);
        // The order of these entries fixes the device numbers the tests rely on. The test driver
        // is set to two devices below, which pushes the synth to 2 and the monitor to 3.
        WriteDriversSection(windir.path(),
                            {"midi=testdrv.drv", "midi1=awe32syn.drv", "midi2=midimon.drv"});
        driver.Setup(2);
        SetUserServices(&user);
    }
    void TearDown() override {
        // The sender goes first: its destructor closes an open device, which needs the driver
        // still loaded. The user services are cleared because they point to a member of this
        // fixture.
        midi.reset();
        SetUserServices(nullptr);
        UnloadMidiDrivers();
    }

    // Short messages the test driver's device 0 received, in order.
    std::vector<std::uint32_t> DeviceMessages() {
        std::vector<std::uint32_t> messages;
        // The driver records opens and closes as well, and calls for both of its devices; only
        // data messages for device 0 are kept, with the packed message in param1.
        for (const auto& call : driver.Calls('M'))
            if (call.message == MODM_DATA && call.id == 0)
                messages.push_back(static_cast<std::uint32_t>(call.param1));
        return messages;
    }

    std::vector<std::string> MonitorLog() {
        std::vector<std::string> messages;
        std::istringstream log(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
        for (std::string line; std::getline(log, line);)
            messages.push_back(line.substr(line.find(' ') + 1));
        return messages;
    }

    TempWindowsDirectory windir{false};
    TestDriverLibrary driver{TestDriverDir() / "testdrv.drv"};
    RecordingUser user;
    std::vector<std::uint32_t> to_manager;
    // Declared last, so it is destroyed before the vector its callback writes to and before the
    // driver library.
    std::unique_ptr<MidiOutput> midi = std::make_unique<MidiOutput>(
        [this](std::uint32_t message) { to_manager.push_back(message); });
};

TEST(PackShortMessage, PlacesStatusAndDataBytesLowestFirst) {
    struct Case {
        std::uint16_t kind, channel, data1, data2;
        // Zero stands for a refused message. It cannot be confused with a real one, whose lowest
        // byte is a status of at least 0x80.
        std::uint32_t packed;
    };
    const Case cases[] = {
        {9, 0, 60, 100, 0x00643C90}, // note on 60 velocity 100: 90 3C 64, byte 3 zero
        {8, 15, 127, 0, 0x00007F8F}, {12, 1, 0, 0, 0x000000C1}, {14, 3, 0x7F, 0x7F, 0x007F7FE3},
        {9, 0, 128, 100, 0}, // a note outside 0..127 is no message
        {9, 0, 60, 128, 0},  // nor a velocity above 127
        {9, 16, 60, 100, 0}, // a channel above 15 would change the kind
        {7, 0, 60, 100, 0},  // a kind below 8 has no status byte
        {16, 0, 60, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(station::PackShortMessage(c.kind, c.channel, c.data1, c.data2), c.packed)
            << c.kind << " " << c.channel << " " << c.data1 << " " << c.data2;
}

TEST(IsCardMidiDeviceName, NeedsBothPartsCaseSensitivelyAnywhere) {
    EXPECT_TRUE(platform::IsCardMidiDeviceName("Sound Blaster AWE32 MIDI Synth"));
    // The two parts may come in either order: "Sound Blaster" and "32" are both here, while "Sound
    // Blaster 16" lacks the second and "AWE32 Synth" the first.
    EXPECT_TRUE(platform::IsCardMidiDeviceName("32 voices on a Sound Blaster"));
    EXPECT_FALSE(platform::IsCardMidiDeviceName("sound blaster AWE32"));
    EXPECT_FALSE(platform::IsCardMidiDeviceName("Sound Blaster 16"));
    EXPECT_FALSE(platform::IsCardMidiDeviceName("AWE32 Synth"));
    EXPECT_FALSE(platform::IsCardMidiDeviceName(""));
}

TEST_F(MidiOutputTest, DeviceListStartsWithTheManagerEntryAndFindsTheCardsDevice) {
    const auto entries = midi->FillMidiDeviceList();
    EXPECT_EQ(entries,
              (std::vector<std::string>{"-- AWE Manager method --", "Test 0", "Test 1",
                                        "Sound Blaster AWE32 MIDI Synth", "MIDI Monitor"}));
    // This is the device number; in the list above the same device is entry 3.
    EXPECT_EQ(midi->DefaultMidiDevice, 2);
    EXPECT_EQ(midi->MidiDeviceCount(), 4);
    // Devices run from 0 to 3, so 4 is the first number past the end.
    EXPECT_EQ(midi->MidiDeviceName(4), "") << "a device the system reports an error for";
}

TEST_F(MidiOutputTest, WithoutTheCardsDeviceDefaultIsMinusOneAndWithTwoTheLastWins) {
    WriteDriversSection(windir.path(), {"midi=testdrv.drv", "midi1=midimon.drv"});
    midi->FillMidiDeviceList();
    EXPECT_EQ(midi->DefaultMidiDevice, -1);

    // The drivers of the first list are unloaded so that the next one is built from the new
    // section.
    UnloadMidiDrivers();
    WriteDriversSection(windir.path(),
                        {"midi=awe32syn.drv", "midi1=midimon.drv", "midi2=awe32syn.drv"});
    midi->FillMidiDeviceList();
    // The synth is now both device 0 and device 2 with the monitor between them, and the later
    // match replaces the earlier.
    EXPECT_EQ(midi->DefaultMidiDevice, 2);
}

TEST_F(MidiOutputTest, OpeningADeviceSendsProgramZeroOnChannelTwo) {
    // A false result means the selection may stand; true asks the caller to clear it, as the
    // failed open further down shows. Entry 1 opens device 0.
    EXPECT_FALSE(midi->LMidiDevsChange(kTestEntry));
    EXPECT_TRUE(midi->DeviceOpen);
    EXPECT_FALSE(midi->UseManager);
    EXPECT_EQ(midi->OpenDeviceNumber(), 0);
    // Status C1 is a program change on channel index 1, the second channel when counted from one.
    EXPECT_EQ(DeviceMessages(), std::vector<std::uint32_t>{0x00C1}); // C1 00
    // Opened without a callback.
    for (const auto& call : driver.Calls('M')) {
        if (call.message == MODM_OPEN) {
            EXPECT_EQ(call.param2, CALLBACK_NULL);
        }
    }
}

TEST_F(MidiOutputTest, LeavingADeviceSendsAllNotesOffOnEveryChannelThenCloses) {
    midi->LMidiDevsChange(kTestEntry);
    midi->LMidiDevsChange(0); // the manager entry
    EXPECT_TRUE(midi->UseManager);
    EXPECT_FALSE(midi->DeviceOpen);

    std::vector<std::uint32_t> expected{0x00C1};
    // Controller 123 is 0x7B, so channel 0 gives 0x7BB0 and channel 15 gives 0x7BBF. With the
    // program change from the open that makes 17 messages.
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        expected.push_back(0xB0 + channel + (123u << 8)); // Bn 7B 00
    EXPECT_EQ(DeviceMessages(), expected);
    const auto mod = driver.Calls('M');
    ASSERT_FALSE(mod.empty());
    // With the data list already complete, a close as the very last call proves that all 16
    // messages went out while the device was still open.
    EXPECT_EQ(mod.back().message, MODM_CLOSE) << "closed before the last All Notes Off";

    // The same call now takes the manager route, and the device's count must stay where it was.
    midi->MidiNoteOn(0, 60, 100);
    EXPECT_EQ(to_manager, std::vector<std::uint32_t>{0x00643C90});
    EXPECT_EQ(DeviceMessages().size(), expected.size()) << "the closed device got more";
}

TEST_F(MidiOutputTest, AfterAFailedOpenNothingIsSentAnywhereUntilTheNextSelection) {
    midi->LMidiDevsChange(0);
    // Another client holds test device 0, so the open fails.
    HMIDIOUT other = 0;
    // Opened behind the sender's back through the system call, so the sender has no knowledge of
    // it and learns of it from the failed open.
    ASSERT_EQ(midiOutOpen(&other, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

    EXPECT_TRUE(midi->LMidiDevsChange(kTestEntry)) << "the selection must be cleared";
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, "Cannot open midi device");
    EXPECT_EQ(user.boxes[0].type, MsgType::Error);
    EXPECT_EQ(user.boxes[0].buttons, unsigned(mbOK));
    // The manager route was on before the attempt. It is not restored after the failure, so both
    // flags are off and the three sends below have nowhere to go.
    EXPECT_FALSE(midi->UseManager);
    EXPECT_FALSE(midi->DeviceOpen);

    midi->MidiNoteOn(0, 60, 100);
    midi->MidiProgramChange(0, 5);
    midi->MidiNrpn(0, 1, 0);
    EXPECT_TRUE(to_manager.empty());
    EXPECT_TRUE(DeviceMessages().empty());

    midiOutClose(other);
    EXPECT_FALSE(midi->LMidiDevsChange(kTestEntry));
    midi->MidiNoteOn(0, 60, 100);
    // The list begins with the program change of the successful open: nothing sent during the
    // failure was held back and delivered later.
    EXPECT_EQ(DeviceMessages(), (std::vector<std::uint32_t>{0x00C1, 0x00643C90}));
}

TEST_F(MidiOutputTest, ProgramChangeOfAnOpenGoesToTheDeviceEvenWithTheManagerRouteOn) {
    // Set by hand and not through LMidiDevsChange, so the open happens while this route is on. The
    // opening program change has to reach the device itself instead of following the route.
    midi->UseManager = true;
    ASSERT_TRUE(midi->MidiDeviceOpen(0));
    EXPECT_EQ(DeviceMessages(), std::vector<std::uint32_t>{0x00C1});
    EXPECT_TRUE(to_manager.empty());
}

TEST_F(MidiOutputTest, OpeningWhileOpenIsRefusedAndAClosedDeviceClosesNothing) {
    ASSERT_TRUE(midi->MidiDeviceOpen(0));
    // The refused open must leave device 0 in use, neither closing it nor moving to device 1.
    EXPECT_FALSE(midi->MidiDeviceOpen(1));
    EXPECT_EQ(midi->OpenDeviceNumber(), 0);
    midi->MidiDeviceClose();
    // Counts calls of every kind, so the second close may not reach the driver in any form.
    const std::size_t calls = driver.Calls().size();
    midi->MidiDeviceClose();
    EXPECT_EQ(driver.Calls().size(), calls);
}

TEST_F(MidiOutputTest, DeviceClosedForAScopeSilencesTheDeviceAndReopensTheSameOne) {
    midi->LMidiDevsChange(kTestEntry + 1); // the test driver's second device
    // DeviceMessages only looks at device 0, so this test collects the messages of device 1
    // itself.
    const auto second_device = [this] {
        std::vector<std::uint32_t> messages;
        for (const auto& call : driver.Calls('M'))
            if (call.message == MODM_DATA && call.id == 1)
                messages.push_back(static_cast<std::uint32_t>(call.param1));
        return messages;
    };
    {
        // The constructor closes the device and the destructor opens it again, so the inner braces
        // mark exactly how long it is closed.
        DeviceClosed closed(*midi);
        EXPECT_FALSE(midi->DeviceOpen);
        midi->MidiNoteOn(0, 60, 100); // while the card changes banks: to nobody
    }
    EXPECT_TRUE(midi->DeviceOpen);
    EXPECT_EQ(midi->OpenDeviceNumber(), 1);
    midi->MidiNoteOn(0, 62, 100);

    // The expected stream is the first open, 16 All Notes Off from the close, the second open and
    // note 62 (0x3E). Note 60, sent inside the scope, appears nowhere.
    std::vector<std::uint32_t> expected{0x00C1};
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        expected.push_back(0xB0 + channel + (123u << 8));
    expected.push_back(0x00C1); // opened again
    expected.push_back(0x00643E90);
    EXPECT_EQ(second_device(), expected);
    EXPECT_TRUE(DeviceMessages().empty());
    EXPECT_TRUE(to_manager.empty());
}

TEST_F(MidiOutputTest, DeviceClosedLeavesTheManagerRouteAndNoRouteAsTheyAre) {
    midi->LMidiDevsChange(0);
    {
        // With no device open the guard has nothing to close, and it does not hold up the manager
        // route: the note inside the scope arrives.
        DeviceClosed closed(*midi);
        midi->MidiNoteOn(0, 60, 100);
    }
    EXPECT_TRUE(midi->UseManager);
    EXPECT_FALSE(midi->DeviceOpen);
    EXPECT_EQ(to_manager, std::vector<std::uint32_t>{0x00643C90});

    // Entry -1 selects nothing at all, so neither route is on, and the guard must not turn one on
    // when it ends.
    midi->LMidiDevsChange(-1);
    { DeviceClosed closed(*midi); }
    EXPECT_FALSE(midi->UseManager);
    EXPECT_FALSE(midi->DeviceOpen);
    EXPECT_TRUE(driver.Calls('M').empty()) << "no device was opened";
}

TEST_F(MidiOutputTest, ADeviceTakenMeanwhileLeavesNoRouteAndNoMessage) {
    midi->LMidiDevsChange(kTestEntry);
    HMIDIOUT other = 0;
    {
        DeviceClosed closed(*midi);
        // Taken while the guard is alive, so the reopening in its destructor fails.
        ASSERT_EQ(midiOutOpen(&other, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    EXPECT_FALSE(midi->DeviceOpen);
    // Unlike a failed selection through LMidiDevsChange, a failed reopening shows no message box.
    EXPECT_TRUE(user.boxes.empty());
    midi->MidiNoteOn(0, 60, 100);
    EXPECT_TRUE(to_manager.empty());
    midiOutClose(other);
}

TEST_F(MidiOutputTest, NrpnIsFourControlChangesInOrderWithTheValueOffsetBy8192) {
    midi->UseManager = true;
    // The value is shifted to 0..16383 and split into two 7-bit halves: -8192 becomes 0, sent as 0
    // and 0, and 8191 becomes 16383, sent as 127 and 127.
    midi->MidiNrpn(2, 5, -8192);
    midi->MidiNrpn(2, 26, 8191);
    midi->MidiNrpn(2, 0, 100); // v = 8292 = 64 * 128 + 100
    const std::vector<std::uint32_t> expected{
        0x7F63B2, 0x0562B2, 0x0006B2, 0x0026B2, // 99=127, 98=5, 6=0, 38=0
        0x7F63B2, 0x1A62B2, 0x7F06B2, 0x7F26B2, // 98=26, 6=127, 38=127
        0x7F63B2, 0x0062B2, 0x4006B2, 0x6426B2,
    };
    EXPECT_EQ(to_manager, expected);

    to_manager.clear();
    // 8192 + 8192 = 16384 no longer fits in 14 bits. Nothing may go out, since the first two
    // messages alone would already change which parameter the receiver has selected.
    midi->MidiNrpn(2, 5, 8192); // outside the range: none of the four
    midi->MidiNrpn(2, 128, 0);  // a parameter that is no data byte
    EXPECT_TRUE(to_manager.empty());
}

TEST_F(MidiOutputTest, BuildersMakeTheirKindsAndOutOfRangeNotesSendNothing) {
    midi->UseManager = true;
    midi->MidiNoteOn(0, 60, 100);
    midi->MidiNoteOff(1, 60, 0);
    midi->MidiProgramChange(9, 127);
    // A bend is sent low seven bits first: 8192 = 64 * 128 + 0 gives data bytes 00 and 40.
    midi->MidiPitchBend(3, 8192);  // centre: 00 40
    midi->MidiPitchBend(3, 16383); // 7F 7F
    midi->MidiNoteOn(0, 130, 100); // a note above 127: nothing
    midi->MidiNoteOff(0, 130, 0);
    // One more than 14 bits can hold, so it is dropped like the two notes before it; six of the
    // nine calls leave a message.
    midi->MidiPitchBend(3, 16384);
    midi->MidiSend(11, 0, 7, 100);
    EXPECT_EQ(to_manager, (std::vector<std::uint32_t>{0x00643C90, 0x00003C81, 0x00007FC9,
                                                      0x004000E3, 0x007F7FE3, 0x006407B0}));
}

TEST_F(MidiOutputTest, NoteOnArrivesAtTheMonitorAsStatusNoteVelocity) {
    midi->FillMidiDeviceList();
    ASSERT_FALSE(midi->LMidiDevsChange(kMonitorDevice + 1));
    midi->MidiNoteOn(0, 60, 100);
    // Leaving the monitor adds the 16 All Notes Off: with the program change and the note that
    // makes 18 lines, the last for channel index 15.
    midi->LMidiDevsChange(0);
    const auto log = MonitorLog();
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(log[0], "C1 00");
    EXPECT_EQ(log[1], "90 3C 64");
    EXPECT_EQ(log[2], "B0 7B 00");
    EXPECT_EQ(log[17], "BF 7B 00");
}

TEST_F(MidiOutputTest, DestroyingTheSenderClosesItsDevice) {
    midi->LMidiDevsChange(kTestEntry);
    midi.reset();
    const auto mod = driver.Calls('M');
    ASSERT_FALSE(mod.empty());
    EXPECT_EQ(mod.back().message, MODM_CLOSE);
    // The open's program change plus 16 All Notes Off: the destructor silences the channels just
    // as a change of selection does.
    EXPECT_EQ(DeviceMessages().size(), 17u);
}

TEST(ManagerRoute, TheManagersSenderReachesTheCardsSynthesizer) {
    TempWindowsDirectory windir;
    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    ASSERT_TRUE(manager.AweOpen());
    // Clears the synthesizer's record after the manager has opened, so the count below covers only
    // the note.
    card::ResetSynth();
    {
        // The inner scope ends the sender before the manager it was built on is closed.
        MidiOutput midi(manager); // the manager library's message 401
        midi.UseManager = true;
        midi.MidiNoteOn(0, 60, 100);
    }
    manager.AweClose();
    const card::SynthStatus status = card::ReadSynthStatus();
    // Exactly one message: no MIDI device is opened on this route, so no program change precedes
    // the note.
    EXPECT_EQ(status.received, 1u);
    ASSERT_FALSE(status.last.empty());
    EXPECT_EQ(status.last.back(), "90 3C 64");
}

} // namespace
