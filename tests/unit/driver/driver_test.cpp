// The two exports' message table, called as the multimedia system calls them.
#include "access/emu8000.h"
#include "card/card.h"
#include "platform/windows/handles.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/profile.h"
#include "platform/windows/savefailures.h"
#include "sysex/configmessage.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/driver/loadeddriver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// One call of the client's callback with its arguments. Equality lets a test compare the whole
// sequence, order included.
struct Notification {
    HMIDIOUT handle;
    std::uint16_t message;
    std::uint32_t instance;
    std::uintptr_t param1;
    std::uintptr_t param2;
    friend bool operator==(const Notification&, const Notification&) = default;
};

// One posted message. It has no instance field, since a window or task handler receives just these
// three values.
struct Posted {
    std::uint16_t message;
    std::uint16_t wparam;
    std::uintptr_t lparam;
    friend bool operator==(const Posted&, const Posted&) = default;
};

// The callback is a plain function without a context pointer, so what it records has to live in
// globals, and SetUp must clear them.
std::vector<Notification> g_notifications;
drivertest::LoadedDriver* g_nesting_driver = nullptr; // set: MOM_DONE sends a nested buffer
std::uint32_t g_nested_result = 0xFFFFFFFF;
MIDIHDR g_nested_header{};

// A message the driver accepts without error, sent wherever a test needs a good buffer.
const std::vector<std::uint8_t> kMixerMessage = {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32, 'M', 20,
                                                 8,    8,    26,   26,   11,   5,    4,   0xF7};

void Callback(HMIDIOUT handle, std::uint16_t message, std::uint32_t instance, std::uintptr_t param1,
              std::uintptr_t param2) {
    // Recorded before any nested send, so that the list keeps the order in which the driver
    // called.
    g_notifications.push_back({handle, message, instance, param1, param2});
    if (message == MOM_DONE && g_nesting_driver != nullptr) {
        drivertest::LoadedDriver* driver = g_nesting_driver;
        // Cleared before the nested call, so a MOM_DONE for the nested buffer could not start
        // another one.
        g_nesting_driver = nullptr;
        g_nested_result = driver->Long(kMixerMessage, g_nested_header);
    }
}

// Message parameters are plain integers, so pointers to structures and callbacks travel as
// numbers.
std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

class DriverTest : public ::testing::Test {
protected:
    // The globals and the queue of posted messages outlive a test, so both are emptied before the
    // next one starts.
    void SetUp() override {
        g_notifications.clear();
        g_nesting_driver = nullptr;
        g_nested_result = 0xFFFFFFFF;
        g_nested_header = {};
        DispatchPostedMessages();
    }
    // Delivers what is still queued while the test's driver and directory exist, so nothing
    // reaches the next test.
    void TearDown() override { DispatchPostedMessages(); }

    std::uint32_t Open(HMIDIOUT handle, std::uintptr_t callback, std::uint32_t instance,
                       std::uint32_t flags) {
        // The descriptor lives just for this call. The driver has to keep the handle, callback and
        // instance itself for its later notifications.
        MIDIOPENDESC desc{handle, callback, instance};
        return driver.Mod(MODM_OPEN, Address(&desc), flags);
    }
    std::uint32_t OpenWithFunction(HMIDIOUT handle, std::uint32_t instance) {
        return Open(handle, Address(reinterpret_cast<void*>(&Callback)), instance,
                    CALLBACK_FUNCTION);
    }

    // Declared before the driver, so the directory exists when the driver loads and is still there
    // when it unloads.
    testsupport::TempWindowsDirectory windir;
    drivertest::LoadedDriver driver;
};

TEST_F(DriverTest, DriverProcResults) {
    // DRV_OPEN is listed twice on purpose: opening the driver again succeeds, unlike a second
    // MODM_OPEN of the device.
    const struct {
        std::uint16_t message;
        std::uint32_t result;
    } cases[] = {
        {DRV_LOAD, 1},    {DRV_ENABLE, 1},  {DRV_OPEN, 1}, {DRV_OPEN, 1},
        {DRV_CLOSE, 1},   {DRV_DISABLE, 1}, {DRV_FREE, 1}, {DRV_QUERYCONFIGURE, 1},
        {DRV_INSTALL, 2}, {DRV_REMOVE, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver.Drv(c.message), c.result) << "message " << c.message;
}

TEST_F(DriverTest, OtherDriverMessagesGoToTheDefaultProcedure) {
    // The expected value comes from the default procedure with the same message and parameters, so
    // the test holds whatever that procedure answers.
    for (std::uint16_t message : {0, 11, 0x0800, 0x4000, 0xFFFF})
        EXPECT_EQ(driver.Drv(message, 5, 6), DrvDefDriverProc(1, 1, message, 5, 6)) << message;
}

TEST_F(DriverTest, LoadRegistersTheDescriptionUnlessOneIsThere) {
    // An empty value counts as no description and is filled in. The last row has its key in
    // capitals, so the lookup must ignore case or it would add a second entry.
    const struct {
        const char* name;
        const char* control_ini; // nullptr: no file
        const char* expected;
    } cases[] = {
        {"no CONTROL.INI", nullptr, "AWE32 User SysEx interface"},
        {"section without the key", "[drivers.desc]\nmidimon.drv=MIDI Monitor\n",
         "AWE32 User SysEx interface"},
        {"empty value", "[drivers.desc]\nquintaro.drv=\n", "AWE32 User SysEx interface"},
        {"a description of its own", "[drivers.desc]\nQUINTARO.DRV=My SysEx port\n",
         "My SysEx port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ini = windir.file("CONTROL.INI");
        // Removes the file the previous row left, so that a null `control_ini` really means no
        // file.
        std::filesystem::remove(ini);
        if (c.control_ini != nullptr)
            testsupport::WriteFile(ini, c.control_ini);
        EXPECT_EQ(driver.Drv(DRV_LOAD), 1u);
        EXPECT_EQ(GetPrivateProfileString("drivers.desc", "quintaro.drv", "?", "CONTROL.INI"),
                  c.expected);
    }
    // What another driver registered stays.
    testsupport::WriteFile(windir.file("CONTROL.INI"),
                           "[drivers.desc]\nmidimon.drv=MIDI Monitor\n");
    driver.Drv(DRV_LOAD);
    // Adding a key must keep the other entries of the section.
    EXPECT_EQ(GetPrivateProfileString("drivers.desc", "midimon.drv", "", "CONTROL.INI"),
              "MIDI Monitor");
}

TEST_F(DriverTest, ConfigureShowsTheAboutBoxOwnedByTheLowWordOfParameter1) {
    testsupport::ScriptedUserServices user;
    // Stands in for the user, so the box is recorded instead of waiting for a click.
    SetUserServices(&user);
    EXPECT_EQ(driver.Drv(DRV_CONFIGURE, 0x12345), DRVCNF_CANCEL);
    // Taken away before the assertions: a failed ASSERT returns at once, and the pointer to the
    // local object must not stay installed.
    SetUserServices(nullptr);
    const auto boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Quintaro version 1.0 beta");
    EXPECT_EQ(boxes[0].caption, "Driver information");
    EXPECT_EQ(boxes[0].buttons, unsigned{mbOK});
    // A window handle has 16 bits, so 0x12345 is cut to 0x2345.
    EXPECT_EQ(boxes[0].owner, 0x2345);
}

TEST_F(DriverTest, DeviceIdOneOrMoreIsRefusedForEveryMessage) {
    // A valid descriptor with a working callback, so the refusal can come from the device number
    // alone. If the open message got through, the callback would record it.
    MIDIOPENDESC desc{7, Address(reinterpret_cast<void*>(&Callback)), 0};
    for (std::uint16_t device : {1, 2, 0xFFFF})
        for (std::uint16_t message = 0; message <= 12; ++message)
            EXPECT_EQ(driver.Mod(message, Address(&desc), CALLBACK_FUNCTION, device),
                      MMSYSERR_BADDEVICEID)
                << "device " << device << " message " << message;
    EXPECT_TRUE(g_notifications.empty());
    // Nothing was opened on the way.
    EXPECT_EQ(OpenWithFunction(7, 0), MMSYSERR_NOERROR);
}

TEST_F(DriverTest, OutputMessageResults) {
    // The messages the driver does not know answer 8, which is MMSYSERR_NOTSUPPORTED. Reset, close
    // and short data succeed even though no client has opened the device.
    const struct {
        std::uint16_t message;
        std::uint32_t result;
    } cases[] = {
        {MODM_GETNUMDEVS, 1},
        {MODM_DATA, 0},
        {MODM_RESET, 0},
        {MODM_CLOSE, 0},
        {0, 8},
        {10, 8},
        {11, 8},
        {0x100, 8},
        {0xFFFF, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver.Mod(c.message, 0x90 | (60 << 8) | (100 << 16)), c.result)
            << "message " << c.message;
}

TEST_F(DriverTest, DevCapsCopiesTheFirstMinOfSizeAnd50Bytes) {
    // The expected record is built by bytes to fix its layout: the name starts at byte 6 and its
    // field ends at 38, where the last 12 bytes bring the size to 50.
    std::array<std::uint8_t, 50> record{};
    const std::uint8_t head[] = {0, 0, 0, 0, 1, 0, 'Q', 'u', 'i', 'n', 't', 'a', 'r', 'o'};
    std::memcpy(record.data(), head, sizeof head);
    const std::uint8_t tail[] = {1, 0, 1, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    std::memcpy(record.data() + 38, tail, sizeof tail);

    // Only the low word of the size counts: 0x10014 becomes 0x14 = 20 bytes. Size 0 copies nothing
    // and still succeeds.
    const struct {
        std::uintptr_t size;
        std::size_t copied;
    } cases[] = {{20, 20}, {80, 50}, {50, 50}, {49, 49}, {1, 1}, {0, 0}, {0x10014, 20}};
    for (const auto& c : cases) {
        std::array<std::uint8_t, 80> caller;
        // The filler shows any byte written past the copied part.
        caller.fill(0xAA);
        EXPECT_EQ(driver.Mod(MODM_GETDEVCAPS, Address(caller.data()), c.size), MMSYSERR_NOERROR);
        for (std::size_t i = 0; i < caller.size(); ++i)
            ASSERT_EQ(caller[i], i < c.copied ? record[i] : 0xAA)
                << "size " << c.size << " byte " << i;
    }
    // Reads the record through the structure too, so that its layout and the bytes above agree.
    MIDIOUTCAPS caps{};
    driver.Mod(MODM_GETDEVCAPS, Address(&caps), sizeof caps);
    EXPECT_STREQ(caps.szPname, "Quintaro");
}

TEST_F(DriverTest, PrepareAndUnprepareTouchOnlyThePreparedFlag) {
    MIDIHDR header{};
    // A flag the driver has no part in. It must survive both calls: 0x10 becomes 0x12 and then
    // 0x10 again, and preparing twice changes nothing more.
    header.dwFlags = 0x10;
    EXPECT_EQ(driver.Mod(MODM_PREPARE, Address(&header), sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, 0x12u);
    EXPECT_EQ(driver.Mod(MODM_PREPARE, Address(&header), sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, 0x12u);
    EXPECT_EQ(driver.Mod(MODM_UNPREPARE, Address(&header), sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, 0x10u);
}

TEST_F(DriverTest, MissingAddressesAreRefusedNotFollowed) {
    EXPECT_EQ(driver.Mod(MODM_PREPARE, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(driver.Mod(MODM_UNPREPARE, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(driver.Mod(MODM_LONGDATA, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(driver.Mod(MODM_OPEN, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
    EXPECT_EQ(driver.Mod(MODM_GETDEVCAPS, 0, 50), MMSYSERR_INVALPARAM);
    // A header with no data is handed back done like any other buffer.
    MIDIHDR header{};
    // The length promises 100 bytes while the data pointer is null, so the driver must look at the
    // pointer before it reads.
    header.dwBufferLength = 100;
    EXPECT_EQ(driver.Mod(MODM_LONGDATA, Address(&header), sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, MHDR_DONE);
}

TEST_F(DriverTest, FunctionCallbackGetsOpenDoneAndClose) {
    ASSERT_EQ(OpenWithFunction(0x21, 0xC0FFEE), MMSYSERR_NOERROR);
    MIDIHDR header{};
    header.dwFlags = MHDR_PREPARED;
    EXPECT_EQ(driver.Long(kMixerMessage, header), MMSYSERR_NOERROR);
    // Done is added to the flags and the prepared bit stays, since unpreparing is the client's own
    // step.
    EXPECT_EQ(header.dwFlags, MHDR_PREPARED | MHDR_DONE);
    EXPECT_EQ(driver.Mod(MODM_CLOSE), MMSYSERR_NOERROR);
    EXPECT_EQ(driver.Mod(MODM_CLOSE), MMSYSERR_NOERROR); // closed: reaches nobody
    MIDIHDR after_close{};
    EXPECT_EQ(driver.Long(kMixerMessage, after_close), MMSYSERR_NOERROR);
    // With no client open the buffer is still applied and marked done; there is just nobody to
    // notify.
    EXPECT_EQ(after_close.dwFlags, MHDR_DONE);

    // Three entries in all: the second close and the buffer after it add none. The instance value
    // comes back unchanged in each.
    const std::vector<Notification> expected{
        {0x21, MOM_OPEN, 0xC0FFEE, 0, 0},
        {0x21, MOM_DONE, 0xC0FFEE, Address(&header), 0},
        {0x21, MOM_CLOSE, 0xC0FFEE, 0, 0},
    };
    EXPECT_EQ(g_notifications, expected);
}

// A change that could not be recorded is an error for the host, with its reason, and the
// buffer is still given back done so that a sequencer goes on.
TEST_F(DriverTest, ABufferThatFailsIsAnErrorYetDoneAndNotified) {
    // A named pipe sits where the settings file belongs, so the driver finds something there that
    // is not a regular file.
    ASSERT_EQ(mkfifo(windir.file("SBWIN.INI").c_str(), 0600), 0);
    // Empties the list of failures first, so that the comparison below sees this test's alone.
    TakeSaveFailures();
    ASSERT_EQ(OpenWithFunction(0x22, 7), MMSYSERR_NOERROR);
    MIDIHDR header{};
    header.dwFlags = MHDR_PREPARED;
    EXPECT_EQ(driver.Long(kMixerMessage, header), MMSYSERR_ERROR);
    EXPECT_EQ(header.dwFlags, MHDR_PREPARED | MHDR_DONE);
    // The size is asserted before the second entry is read, as indexing past the end would be
    // undefined.
    ASSERT_EQ(g_notifications.size(), 2u);
    EXPECT_EQ(g_notifications[1], (Notification{0x22, MOM_DONE, 7, Address(&header), 0}));
    const std::vector<SaveFailure> failures = TakeSaveFailures();
    // The file's own reason comes first and the driver's summary second.
    const std::vector<SaveFailure> expected{
        {windir.file("SBWIN.INI").string(), "not a regular file"},
        {"Quintaro", "SBWIN.INI could not be written"}};
    EXPECT_EQ(failures, expected);
    // The device is not left busy.
    std::filesystem::remove(windir.file("SBWIN.INI"));
    MIDIHDR next{};
    // With the pipe gone, the same message succeeds.
    EXPECT_EQ(driver.Long(kMixerMessage, next), MMSYSERR_NOERROR);
    driver.Mod(MODM_CLOSE);
}

TEST_F(DriverTest, WindowAndTaskCallbacksArePostedWithTheClientHandle) {
    std::vector<Posted> window_got;
    std::vector<Posted> task_got;
    const HWND window =
        CreateMessageWindow([&](std::uint16_t m, std::uint16_t w, std::uintptr_t l) {
            window_got.push_back({m, w, l});
        });
    // Both handlers capture local vectors by reference, so they must be removed before the test
    // ends.
    SetTaskHandler([&](std::uint16_t m, std::uint16_t w, std::uintptr_t l) {
        task_got.push_back({m, w, l});
    });
    const struct {
        const char* name;
        std::uint32_t flags;
        std::uintptr_t callback;
        std::vector<Posted>* got;
    } cases[] = {
        // Only the low word of the callback address names the window or task.
        {"window", CALLBACK_WINDOW, window | (std::uintptr_t{0x5A} << 16), &window_got},
        {"task", CALLBACK_TASK, CurrentTask(), &task_got},
    };
    // The window and the task go through the same open, buffer and close, and each row watches its
    // own list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.got->clear();
        ASSERT_EQ(Open(0x33, c.callback, 9, c.flags), MMSYSERR_NOERROR);
        MIDIHDR header{};
        driver.Long(kMixerMessage, header);
        driver.Mod(MODM_CLOSE);
        // Posted messages wait in a queue, and the handlers run when it is dispatched here.
        DispatchPostedMessages();
        // The client's handle arrives as wparam and the buffer's address as lparam, zero for open
        // and close. The instance value 9 does not appear.
        const std::vector<Posted> expected{
            {MOM_OPEN, 0x33, 0}, {MOM_DONE, 0x33, Address(&header)}, {MOM_CLOSE, 0x33, 0}};
        EXPECT_EQ(*c.got, expected);
    }
    SetTaskHandler(nullptr);
    DestroyMessageWindow(window);
}

TEST_F(DriverTest, NoCallbackOrAnUndefinedTypeNotifiesNobody) {
    // A real window, so that a message posted for type 7 would show up in the dispatch count.
    const HWND window = CreateMessageWindow([](std::uint16_t, std::uint16_t, std::uintptr_t) {});
    const auto function = Address(reinterpret_cast<void*>(&Callback));
    // The callback type is held in the bits of 0x70000. In the last row 0x80000 lies outside them,
    // so the type is 0 and the valid function address must not be called.
    const struct {
        const char* name;
        std::uintptr_t callback;
        std::uint32_t flags;
    } cases[] = {
        {"no callback address", 0, CALLBACK_FUNCTION},
        {"no callback address, window", 0, CALLBACK_WINDOW},
        {"type 0", function, CALLBACK_NULL},
        {"type 4", function, 0x40000},
        {"type 7", window, 0x70000},
        {"type bits only count", function, 0x80000 | CALLBACK_NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0x44, c.callback, 0, c.flags), MMSYSERR_NOERROR);
        MIDIHDR header{};
        EXPECT_EQ(driver.Long(kMixerMessage, header), MMSYSERR_NOERROR);
        EXPECT_EQ(header.dwFlags, MHDR_DONE);
        driver.Mod(MODM_CLOSE);
        // Returns the number of messages delivered, so 0 means that none was posted.
        EXPECT_EQ(DispatchPostedMessages(), 0);
        EXPECT_TRUE(g_notifications.empty());
    }
    DestroyMessageWindow(window);
}

TEST_F(DriverTest, ASecondOpenIsRefusedAndTheFirstClientKeepsTheDevice) {
    ASSERT_EQ(OpenWithFunction(0x51, 1), MMSYSERR_NOERROR);
    const HWND window = CreateMessageWindow([](std::uint16_t, std::uint16_t, std::uintptr_t) {});
    // The refused client asks for another kind of callback, so a driver that stored its data
    // before refusing would post to this window.
    EXPECT_EQ(Open(0x52, window, 2, CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    MIDIHDR header{};
    EXPECT_EQ(driver.Long(kMixerMessage, header), MMSYSERR_NOERROR);
    EXPECT_EQ(DispatchPostedMessages(), 0) << "the refused client was notified";
    const std::vector<Notification> expected{{0x51, MOM_OPEN, 1, 0, 0},
                                             {0x51, MOM_DONE, 1, Address(&header), 0}};
    // The buffer sent after the refused open is still reported to the first client, with its
    // handle and instance.
    EXPECT_EQ(g_notifications, expected);
    driver.Mod(MODM_CLOSE);
    DestroyMessageWindow(window);
}

TEST_F(DriverTest, ALongMessageSentWhileOneIsAppliedIsRefusedWithNotReady) {
    ASSERT_EQ(OpenWithFunction(0x61, 0), MMSYSERR_NOERROR);
    g_nesting_driver = &driver; // MOM_DONE comes before the outer call ends
    MIDIHDR header{};
    EXPECT_EQ(driver.Long(kMixerMessage, header), MMSYSERR_NOERROR);
    // The callback ran inside the outer call and sent a second buffer, which was turned away
    // because the first was still in progress.
    EXPECT_EQ(g_nested_result, MIDIERR_NOTREADY);
    EXPECT_EQ(g_nested_header.dwFlags, 0u) << "a refused buffer is not marked done";
    EXPECT_EQ(header.dwFlags, MHDR_DONE);
    ASSERT_EQ(g_notifications.size(), 2u) << "no MOM_DONE for the refused buffer";
    EXPECT_EQ(g_notifications[1].param1, Address(&header));
    // Once the outer call returned, the next buffer is taken again.
    MIDIHDR next{};
    EXPECT_EQ(driver.Long(kMixerMessage, next), MMSYSERR_NOERROR);
    EXPECT_EQ(next.dwFlags, MHDR_DONE);
    driver.Mod(MODM_CLOSE);
}

// Lets MOM_OPEN pass so that the device opens, and throws when a buffer is reported done.
void ThrowingCallback(HMIDIOUT, std::uint16_t message, std::uint32_t, std::uintptr_t,
                      std::uintptr_t) {
    if (message == MOM_DONE)
        throw std::runtime_error("the client's own fault");
}

TEST_F(DriverTest, NothingBeneathTheExportsTakesTheHostDown) {
    // A card out of reach (its records cannot be made) and a client whose callback throws.
    std::filesystem::create_directory(windir.file("AWE32.CRD"));
    // Directories take the names of files the card's records need, so those files cannot be
    // created.
    std::filesystem::create_directory(windir.file("awe32-manager.state"));
    ASSERT_EQ(Open(0x71, Address(reinterpret_cast<void*>(&ThrowingCallback)), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    const std::vector<std::uint8_t> bank = {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32,
                                            'B',  3,    '/',  'x',  0xF7};
    // Both a mixer and a bank message must come back as an error with the buffer done, since a
    // host may wait for that flag before it reuses the buffer.
    for (const auto& message : {kMixerMessage, bank}) {
        MIDIHDR header{};
        EXPECT_EQ(driver.Long(message, header), MMSYSERR_ERROR);
        EXPECT_EQ(header.dwFlags, MHDR_DONE);
    }
    // The driver is not left busy: a buffer after the fault is taken.
    MIDIHDR next{};
    // The callback still throws, so success is not expected here; what counts is that the answer
    // is not "busy".
    EXPECT_NE(driver.Long(kMixerMessage, next), MIDIERR_NOTREADY);
    driver.Mod(MODM_CLOSE);
}

TEST(DriverLoad, EveryLoadStartsClosed) {
    testsupport::TempWindowsDirectory windir;
    {
        // The first load ends with its device still open, as no MODM_CLOSE is sent. The next load
        // must not inherit that.
        drivertest::LoadedDriver first;
        // No callback address, so opening notifies nobody.
        MIDIOPENDESC desc{1, 0, 0};
        ASSERT_EQ(first.Mod(MODM_OPEN, Address(&desc), 0), MMSYSERR_NOERROR);
        EXPECT_EQ(first.Mod(MODM_OPEN, Address(&desc), 0), MMSYSERR_ALLOCATED);
    }
    drivertest::LoadedDriver again;
    MIDIOPENDESC desc{2, 0, 0};
    EXPECT_EQ(again.Mod(MODM_OPEN, Address(&desc), 0), MMSYSERR_NOERROR);
}

// The custom blocks belong to one load of the module: kept from message to message, zero at the
// next load. A short reverb message changes only its first words and writes the block whole.
TEST(DriverLoad, EachLoadHoldsItsOwnCustomBlocksZeroAtLoad) {
    testsupport::TempWindowsDirectory windir;
    awe::CardPorts card_ports(card::Open());
    // Packs a raw record into seven-bit data and wraps it as a complete reverb message.
    const auto reverb = [](const sysex::Bytes& record) {
        return *sysex::BuildConfigMessage(sysex::kKindReverb, sysex::PackSevenBit(record));
    };
    // Reads the word back from the card's registers, so the test sees what was written there
    // rather than the driver's memory.
    const auto word = [&](std::size_t i) {
        return awe::EmuReadWord(card_ports, awe::kReverbRegisters[i].pointer,
                                awe::kReverbRegisters[i].data_port);
    };
    // Words are sent low byte first, so these two bytes are 0x1234.
    const sysex::Bytes first_word_only = {0x34, 0x12};
    {
        drivertest::LoadedDriver first;
        ASSERT_EQ(first.Long(reverb(sysex::Bytes(sysex::kReverbRecordBytes, 0x55))),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(first.Long(reverb(first_word_only)), MMSYSERR_NOERROR);
        EXPECT_EQ(word(0), 0x1234);
        // The short message replaced word 0 alone, and word 1 still comes from the full record of
        // 0x55 bytes.
        EXPECT_EQ(word(1), 0x5555);
    }
    drivertest::LoadedDriver again;
    ASSERT_EQ(again.Long(reverb(first_word_only)), MMSYSERR_NOERROR);
    EXPECT_EQ(word(0), 0x1234);
    // The card still held 0x5555 here from the first load. Zero shows that the second load wrote
    // its whole block, and that the block began empty.
    EXPECT_EQ(word(1), 0x0000);
}

} // namespace
