// The recording test driver (built as a module). Device d keeps its own client; device 1
// leaves preparing headers to the system, so both ways are exercised.
#include "tests/unit/multimedia/testdriver.h"

#include "platform/windows/driverclient.h"
#include "platform/windows/mmsystem.h"

#include <array>

using namespace platform;

namespace {
// Records go into a fixed array, so the pointers TestDriverCallAt gives out stay put while more
// calls arrive.
constexpr std::size_t kMaxCalls = 4096;
constexpr std::size_t kMaxDevices = 4;
std::array<TestDriverCall, kMaxCalls> calls;
std::size_t call_count = 0;
std::uint32_t devices = 2;
std::uint32_t load_result = 1;
std::array<MidiOutClient, kMaxDevices> clients;

// Keeps the first kMaxCalls records and drops later ones, so call_count never passes the end of
// the array and the order of arrival is kept.
void Record(const TestDriverCall& call) {
    if (call_count < kMaxCalls)
        calls[call_count++] = call;
}
} // namespace

extern "C" __attribute__((visibility("default"))) void TestDriverSetup(std::uint32_t d,
                                                                       std::uint32_t load) {
    call_count = 0;
    // MODMESSAGE checks device_id only against `devices` before it indexes `clients`, so the count
    // must not exceed kMaxDevices: a request for 9 devices gives 4.
    devices = d < kMaxDevices ? d : kMaxDevices;
    load_result = load;
    // Clients left open by an earlier test are forgotten, as the module's state lasts as long as
    // the module stays loaded.
    clients = {};
}

extern "C" __attribute__((visibility("default"))) std::size_t TestDriverCallCount() {
    return call_count;
}

extern "C" __attribute__((visibility("default"))) const TestDriverCall*
TestDriverCallAt(std::size_t index) {
    // Points into the module's own array: Setup makes the slots free for reuse, so a caller that
    // keeps records must copy them first.
    return index < call_count ? &calls[index] : nullptr;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle, std::uint16_t message,
           std::uintptr_t param1, std::uintptr_t param2) {
    // Recorded before it is answered, so a DRV_LOAD that is refused through load_result still
    // shows up.
    Record({'D', driver_id, driver_handle, message, 0, param1, param2});
    switch (message) {
    case DRV_LOAD:
        return load_result;
    case DRV_OPEN:
        return kTestDriverId;
    case DRV_QUERYCONFIGURE:
        return 1;
    case DRV_CONFIGURE:
        return DRVCNF_RESTART;
    default:
        return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
    }
}

#ifndef TESTDRIVER_NO_MODMESSAGE
extern "C" __attribute__((visibility("default"))) std::uint32_t
MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t instance,
           std::uintptr_t param1, std::uintptr_t param2) {
    Record({'M', device_id, 0, message, instance, param1, param2});
    if (device_id >= devices)
        return MMSYSERR_BADDEVICEID;
    MidiOutClient& client = clients[device_id];
    switch (message) {
    case MODM_GETNUMDEVS:
        return devices;
    case MODM_GETDEVCAPS: {
        MIDIOUTCAPS caps{};
        caps.vDriverVersion = 1;
#ifdef TESTDRIVER_WINDOWS_NAME
        // A name in the Windows character set: the euro sign and the trade mark sign.
        const char name[] = "Euro \x80 Synth\x99";
#else
        // One digit is enough because device_id is below kMaxDevices: device 1 is "Test 1".
        const char name[] = {'T', 'e', 's', 't', ' ', static_cast<char>('0' + device_id), 0};
#endif
        // `sizeof name` counts the closing zero, so the terminator is copied with the text.
        for (std::size_t i = 0; i < sizeof name; ++i)
            caps.szPname[i] = name[i];
        caps.wTechnology = MOD_MIDIPORT;
        caps.wChannelMask = 0xFFFF;
        return CopyDevCaps(caps, param1, param2);
    }
    case MODM_OPEN: {
        const MMRESULT result = client.Open(param1, param2);
        // The instance is handed out only when the open succeeded: device 1 leaves 0xD1, and a
        // refused open leaves the caller's value alone.
        if (result == MMSYSERR_NOERROR && instance != 0)
            *reinterpret_cast<std::uintptr_t*>(instance) = kTestDriverInstanceBase + device_id;
        return result;
    }
    case MODM_CLOSE:
        return client.Close();
    case MODM_PREPARE:
        // Preparing and unpreparing must be refused for the same device, so that whoever prepared
        // a header also unprepares it.
        return device_id == 1 ? MMSYSERR_NOTSUPPORTED : MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return device_id == 1 ? MMSYSERR_NOTSUPPORTED : MarkPrepared(param1, false);
    case MODM_DATA:
    case MODM_RESET:
        return MMSYSERR_NOERROR;
    case MODM_LONGDATA: {
        auto* header = reinterpret_cast<MIDIHDR*>(param1);
        // The buffer counts as played at once. The flag is set before the notification, so a
        // client that looks at the header on MOM_DONE finds it finished.
        header->dwFlags |= MHDR_DONE;
        client.Notify(MOM_DONE, param1, 0);
        return MMSYSERR_NOERROR;
    }
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
#endif
