// The installable-driver host and the MIDI output API, against the recording test driver.
#include "platform/windows/handles.h"
#include "platform/windows/midiout.h"
#include "platform/windows/mmsystem.h"
#include "tests/support/testwindir.h"
#include "tests/unit/multimedia/testdriverlibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>

using namespace platform;
using testsupport::TempWindowsDirectory;

namespace {

// Gives the host the recording driver as its only entry. Nothing loads before a test's first
// device call, so until then a test can still replace the drivers section or the driver's setup.
// The monitor is linked but not listed, ready for tests that name it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnloadMidiDrivers();
        LinkSystemFile(windir.path(), "testdrv.drv", TestDriverDir() / "testdrv.drv");
        LinkSystemFile(windir.path(), "midimon.drv", testsupport::BuiltSystemDir() / "midimon.drv");
        WriteDriversSection(windir.path(), {"midi=testdrv.drv"});
        // Two devices, which clients see as "Test 0" and "Test 1".
        driver.Setup(2);
    }
    // Several tests leave a device open. Unloading closes it, and anything posted up to then is
    // delivered afterwards.
    void TearDown() override {
        UnloadMidiDrivers();
        DispatchPostedMessages();
    }

    std::string Name(std::uint16_t device) {
        // The check below is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        MIDIOUTCAPS caps{};
        EXPECT_EQ(midiOutGetDevCaps(device, &caps, sizeof caps), MMSYSERR_NOERROR);
        return caps.szPname;
    }

    TempWindowsDirectory windir{false};
    // Its record can still be read after UnloadMidiDrivers, which the tests of the unload order
    // depend on.
    TestDriverLibrary driver{TestDriverDir() / "testdrv.drv"};
};

TEST_F(HostTest, DriverIsLoadedOnFirstUseWithLoadEnableOpenAndFreedWithCloseDisableFree) {
    EXPECT_TRUE(driver.Calls().empty()) << "loaded before the first use";
    EXPECT_EQ(midiOutGetNumDevs(), 2);
    EXPECT_EQ(midiOutGetNumDevs(), 2); // loaded once a process

    // Three calls under entry D and one under entry M. The second request for the count must add
    // none.
    auto loading = driver.Calls();
    ASSERT_EQ(loading.size(), 4u);
    const std::uint16_t handle = loading[0].driver_handle;
    EXPECT_NE(handle, 0);
    const std::array<std::uint16_t, 3> load_order{DRV_LOAD, DRV_ENABLE, DRV_OPEN};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loading[i].entry, 'D');
        EXPECT_EQ(loading[i].message, load_order[i]);
        EXPECT_EQ(loading[i].id, 0u) << "the identifier comes from DRV_OPEN's answer";
        EXPECT_EQ(loading[i].driver_handle, handle);
    }
    EXPECT_EQ(loading[3].entry, 'M');
    EXPECT_EQ(loading[3].message, MODM_GETNUMDEVS);
    EXPECT_EQ(loading[3].id, 0u);

    UnloadMidiDrivers();
    // The record runs on across the unload: calls 0 to 3 belong to loading, so the unload starts
    // at index 4.
    auto all = driver.Calls();
    ASSERT_EQ(all.size(), 7u);
    const std::array<std::uint16_t, 3> unload_order{DRV_CLOSE, DRV_DISABLE, DRV_FREE};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(all[4 + i].entry, 'D');
        EXPECT_EQ(all[4 + i].message, unload_order[i]);
        // Unlike the load messages, these carry the identifier that the driver gave in answer to
        // DRV_OPEN.
        EXPECT_EQ(all[4 + i].id, kTestDriverId);
        EXPECT_EQ(all[4 + i].driver_handle, handle);
    }
}

TEST_F(HostTest, DevicesFollowTheMidiKeysInTheirOrderNotTheFileOrder) {
    // Replaces the section from SetUp before anything has loaded. The key midi goes ahead of midi1
    // although it stands second in the file, so the monitor's single device is 0 and the test
    // driver's two are 1 and 2.
    WriteDriversSection(windir.path(), {"midi1=testdrv.drv", "midi=midimon.drv"});
    ASSERT_EQ(midiOutGetNumDevs(), 3);
    EXPECT_EQ(Name(0), "MIDI Monitor");
    EXPECT_EQ(Name(1), "Test 0");
    EXPECT_EQ(Name(2), "Test 1");
    // Each device is its driver's own number: the second of the test driver is its device 1.
    const auto mod = driver.Calls('M');
    // The last Name call asked for device 2. One device of the monitor lies in front of the test
    // driver's, so the driver must be asked for 2 - 1 = 1.
    EXPECT_EQ(mod.back().message, MODM_GETDEVCAPS);
    EXPECT_EQ(mod.back().id, 1u);
}

// The first field chooses how the test breaks the entry, and the reason is a part of the line
// expected on standard error.
struct BrokenEntry {
    const char* what;
    const char* file;
    const char* reason;
};

class BrokenEntryTest : public HostTest, public ::testing::WithParamInterface<BrokenEntry> {};

TEST_P(BrokenEntryTest, IsLeftOutWithOneLineOnStandardErrorAndTheOthersStay) {
    const BrokenEntry& entry = GetParam();
    // "missing" matches none of the branches below: the entry then names a file that nobody has
    // put in place.
    const std::string what = entry.what;
    if (what == "not a library")
        testsupport::WriteFile(windir.path() / "SYSTEM" / entry.file, "MZ not a driver\n");
    // Linked under the entry's own file name, so the library is found and the failure comes from
    // its exports.
    if (what == "lacks an export")
        LinkSystemFile(windir.path(), entry.file, TestDriverDir() / "noexport.drv");
    // Zero as the second argument makes the driver refuse DRV_LOAD.
    if (what == "refuses DRV_LOAD")
        driver.Setup(2, 0);
    // The broken entry stands first, so the monitor has to move up to device 0 once it is left
    // out.
    WriteDriversSection(windir.path(), {std::string("midi=") + entry.file, "midi1=midimon.drv"});

    ::testing::internal::CaptureStderr();
    // The drivers load inside this call, so the capture has to be running before it.
    const std::uint16_t count = midiOutGetNumDevs();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(count, 1);
    EXPECT_EQ(Name(0), "MIDI Monitor");
    ASSERT_FALSE(err.empty());
    // The first newline is the last character, so there is exactly one line. With empty text, npos
    // and the wrapped size() - 1 would be equal and pass, which is why that is ruled out first.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(std::string("midi=") + entry.file), std::string::npos) << err;
    EXPECT_NE(err.find(entry.reason), std::string::npos) << err;
    if (what == "refuses DRV_LOAD") {
        // Unloaded again without any further message.
        const auto calls = driver.Calls();
        // A driver that refuses DRV_LOAD gets no DRV_ENABLE or DRV_OPEN, and no DRV_FREE either.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, DRV_LOAD);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenEntryTest,
    ::testing::Values(BrokenEntry{"missing", "missing.drv", "file not found"},
                      BrokenEntry{"not a library", "broken.drv", "cannot be loaded"},
                      BrokenEntry{"lacks an export", "noexport.drv", "lacks the export MODMESSAGE"},
                      BrokenEntry{"refuses DRV_LOAD", "testdrv.drv", "refused to load"}));

TEST_F(HostTest, CapabilitiesCopyAtMostTheAskedSizeAndAtMostFiftyBytes) {
    std::array<std::uint8_t, 80> buffer;
    // Bytes the copy does not reach keep this value, which marks where it stopped.
    buffer.fill(0xEE);
    auto* caps = reinterpret_cast<MIDIOUTCAPS*>(buffer.data());
    ASSERT_EQ(midiOutGetDevCaps(1, caps, 20), MMSYSERR_NOERROR);
    // The name starts at offset 6, so a size of 20 leaves 14 bytes for it: "Test 1", its closing
    // zero and zeros up to byte 19. The seven bytes compared include the closing zero.
    EXPECT_EQ(std::memcmp(buffer.data() + 6, "Test 1", 7), 0);
    EXPECT_EQ(buffer[19], 0);
    EXPECT_EQ(buffer[20], 0xEE) << "copied past the size asked";

    buffer.fill(0xEE);
    ASSERT_EQ(midiOutGetDevCaps(0, caps, 80), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer[44], 0xFF); // channel mask, the last but one field
    EXPECT_EQ(buffer[49], 0);
    EXPECT_EQ(buffer[50], 0xEE) << "copied past the 50-byte record";

    EXPECT_EQ(midiOutGetDevCaps(2, caps, 50), MMSYSERR_BADDEVICEID);
}

// Notifications as a client sees them: (client handle, message, parameter 1).
using Notification = std::tuple<std::uint16_t, std::uint16_t, std::uintptr_t>;
// Kept outside the test because CALLBACK_FUNCTION takes the address of a plain function, which
// cannot capture local variables. The test clears it at its start.
std::vector<Notification> function_notifications;
std::uint32_t function_instance = 0;

void RecordingCallback(HMIDIOUT handle, std::uint16_t message, std::uint32_t instance,
                       std::uintptr_t param1, std::uintptr_t) {
    function_instance = instance;
    function_notifications.emplace_back(handle, message, param1);
}

// The parameter is the callback type passed to midiOutOpen.
class CallbackTest : public HostTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(CallbackTest, ClientHearsOpenDoneAndCloseThroughItsCallback) {
    const std::uint32_t type = GetParam();
    std::vector<Notification> posted;
    // Puts the values into the order of Notification: a window or task receives the client handle
    // as wparam and the header's address as lparam.
    auto recorder = [&](std::uint16_t message, std::uint16_t wparam, std::uintptr_t lparam) {
        posted.emplace_back(wparam, message, lparam);
    };
    function_notifications.clear();
    // Stays 0 for CALLBACK_NULL, which has nobody to notify.
    std::uintptr_t callback = 0;
    HWND window = 0;
    if (type == CALLBACK_WINDOW)
        callback = window = CreateMessageWindow(recorder);
    if (type == CALLBACK_TASK) {
        SetTaskHandler(recorder);
        callback = CurrentTask();
    }
    if (type == CALLBACK_FUNCTION)
        callback = reinterpret_cast<std::uintptr_t>(&RecordingCallback);

    HMIDIOUT handle = 0;
    ASSERT_EQ(midiOutOpen(&handle, 0, callback, 0x1234, type), MMSYSERR_NOERROR);
    ASSERT_NE(handle, 0);
    std::array<std::uint8_t, 3> bytes{0xF0, 0x7E, 0xF7};
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = bytes.size();
    ASSERT_EQ(midiOutPrepareHeader(handle, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(handle, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
    ASSERT_EQ(midiOutUnprepareHeader(handle, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_FALSE(header.dwFlags & MHDR_PREPARED);
    ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    // For a window or a task, all three notifications are still queued at this point and arrive
    // now in the order they were posted. A callback function has already run by then.
    DispatchPostedMessages();

    const auto address = reinterpret_cast<std::uintptr_t>(&header);
    const std::vector<Notification> expected{
        {handle, MOM_OPEN, 0}, {handle, MOM_DONE, address}, {handle, MOM_CLOSE, 0}};
    const auto& got = type == CALLBACK_FUNCTION ? function_notifications : posted;
    // Without a callback, neither of the two recorders may have heard anything.
    if (type == CALLBACK_NULL) {
        EXPECT_TRUE(posted.empty() && function_notifications.empty());
    } else {
        EXPECT_EQ(got, expected);
    }
    if (type == CALLBACK_FUNCTION) {
        EXPECT_EQ(function_instance, 0x1234u);
    }

    // What the driver was given: the open flags, and afterwards the instance it chose.
    const auto mod = driver.Calls('M');
    // Returns the first call with this message. When there is none, the failure is noted and an
    // empty record lets the remaining checks run.
    auto find = [&](std::uint16_t message) {
        for (const auto& call : mod)
            if (call.message == message)
                return call;
        ADD_FAILURE() << "no message " << message;
        return TestDriverCall{};
    };
    EXPECT_EQ(find(MODM_OPEN).param2, type);
    // At MODM_OPEN the driver has yet to choose its instance, so the value need only be non-zero.
    // Later messages must carry the driver's choice, which for device 0 is the base itself.
    EXPECT_NE(find(MODM_OPEN).instance, 0u);
    EXPECT_EQ(find(MODM_LONGDATA).instance, kTestDriverInstanceBase);
    EXPECT_EQ(find(MODM_LONGDATA).param1, address);
    EXPECT_EQ(find(MODM_LONGDATA).param2, sizeof(MIDIHDR));
    EXPECT_EQ(find(MODM_CLOSE).instance, kTestDriverInstanceBase);
    // The recorder refers to local variables, so window and task handler have to go before the
    // function returns.
    if (window != 0)
        DestroyMessageWindow(window);
    SetTaskHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Types, CallbackTest,
                         ::testing::Values(CALLBACK_NULL, CALLBACK_WINDOW, CALLBACK_TASK,
                                           CALLBACK_FUNCTION));

TEST_F(HostTest, ShortMessageReachesItsDeviceWithTheDriversInstance) {
    HMIDIOUT handle = 0;
    // Uses device 1, since with device 0 a number or an instance offset lost on the way would not
    // be noticed.
    ASSERT_EQ(midiOutOpen(&handle, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x00643C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    const auto mod = driver.Calls('M');
    ASSERT_GE(mod.size(), 2u);
    // The reset made the last call, so the short message is the one before it.
    const auto& data = mod[mod.size() - 2];
    EXPECT_EQ(data.message, MODM_DATA);
    EXPECT_EQ(data.id, 1u);
    EXPECT_EQ(data.instance, kTestDriverInstanceBase + 1);
    EXPECT_EQ(data.param1, 0x00643C90u);
    EXPECT_EQ(mod.back().message, MODM_RESET);
}

TEST_F(HostTest, LongMessageNeedsAPreparedHeaderAndTheSystemPreparesForADriverThatDoesNot) {
    HMIDIOUT handle = 0;
    ASSERT_EQ(midiOutOpen(&handle, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::array<std::uint8_t, 2> bytes{0xF0, 0xF7};
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = bytes.size();
    EXPECT_EQ(midiOutLongMsg(handle, &header, sizeof header), MIDIERR_UNPREPARED);
    // One byte less than a whole MIDIHDR is refused, and the header stays unprepared.
    EXPECT_EQ(midiOutPrepareHeader(handle, &header, sizeof header - 1), MMSYSERR_INVALPARAM);
    // Device 1 of the test driver answers MODM_PREPARE with "not supported".
    EXPECT_EQ(midiOutPrepareHeader(handle, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_TRUE(header.dwFlags & MHDR_PREPARED);
    header.dwFlags |= MHDR_DONE; // left from an earlier send
    // The old done flag must not keep the header from being sent; the single MODM_LONGDATA counted
    // below is this call.
    EXPECT_EQ(midiOutLongMsg(handle, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
    int longdata = 0;
    for (const auto& call : driver.Calls('M'))
        longdata += call.message == MODM_LONGDATA;
    EXPECT_EQ(longdata, 1) << "an unprepared header reached the driver";
}

TEST_F(HostTest, RefusesUnknownHandlesDevicesAndCallbackTypes) {
    HMIDIOUT handle = 0;
    // No open has returned this number.
    EXPECT_EQ(midiOutShortMsg(0x7777, 0x90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutOpen(&handle, 2, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    // The type is checked as well: this value is none of the callback types the host accepts, and
    // CALLBACK_FUNCTION on the next line is refused for its null address.
    EXPECT_EQ(midiOutOpen(&handle, 0, 1, 0, 0x00050000), MMSYSERR_INVALFLAG);
    EXPECT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
    // None of the refused opens may have written a handle.
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE) << "usable after its close";
}

TEST_F(HostTest, SecondClientIsRefusedAndTheFirstKeepsTheDevice) {
    HMIDIOUT first = 0;
    HMIDIOUT second = 0;
    ASSERT_EQ(midiOutOpen(&first, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutOpen(&second, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    // The refusal must leave the caller's variable at 0.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(midiOutShortMsg(first, 0x90), MMSYSERR_NOERROR);
    // The other device of the same driver is a device of its own.
    EXPECT_EQ(midiOutOpen(&second, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
}

TEST_F(HostTest, UnloadingClosesOpenDevicesBeforeTheDriverGoes) {
    HMIDIOUT handle = 0;
    ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    UnloadMidiDrivers();
    const auto calls = driver.Calls();
    // The last four calls are checked from the end: MODM_CLOSE, then DRV_CLOSE, DRV_DISABLE and
    // DRV_FREE. The device has to close while its driver can still take messages.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[calls.size() - 4].message, MODM_CLOSE);
    EXPECT_EQ(calls[calls.size() - 4].entry, 'M');
    EXPECT_EQ(calls[calls.size() - 3].message, DRV_CLOSE);
    // The client never closed this handle, but unloading has made it invalid.
    EXPECT_EQ(midiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
}

} // namespace
