// The holding test driver (built as a module).
#include "tests/unit/player/holdingdriver.h"

#include "platform/windows/driverclient.h"
#include "platform/windows/mmsystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using namespace platform;

namespace {

// Guards `held` and `shorts`, which the sequencer's thread and the test's both reach.
std::mutex lock;
std::condition_variable changed;
// The one buffer the device can hold, or null. It belongs to the sender; the driver just keeps the
// pointer.
MIDIHDR* held = nullptr;
std::vector<std::uint32_t> shorts;
MidiOutClient client;

// Takes the buffer out under the lock but notifies after releasing it, since the client's callback
// may send the next message and the lock cannot be taken twice by one thread. MHDR_DONE is set
// first, so the callback finds the buffer finished. With nothing held, no notification goes out.
void GiveBack() {
    MIDIHDR* header = nullptr;
    {
        std::lock_guard guard(lock);
        header = held;
        held = nullptr;
    }
    changed.notify_all();
    if (header == nullptr)
        return;
    header->dwFlags |= MHDR_DONE;
    client.Notify(MOM_DONE, reinterpret_cast<std::uintptr_t>(header), 0);
}

} // namespace

#define HOLDING_EXPORT extern "C" __attribute__((visibility("default")))

// Forgets a held buffer without marking it done or telling its sender.
HOLDING_EXPORT void HoldingDriverClear() {
    std::lock_guard guard(lock);
    held = nullptr;
    shorts.clear();
}

// Zero stands for "a buffer is held". The condition is tested before waiting, so what came before
// the call counts too. It gives up after twenty seconds.
HOLDING_EXPORT bool HoldingDriverAwait(std::uint32_t message) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(20), [&] {
        if (message == 0)
            return held != nullptr;
        return std::find(shorts.begin(), shorts.end(), message) != shorts.end();
    });
}

HOLDING_EXPORT bool HoldingDriverHolds() {
    std::lock_guard guard(lock);
    return held != nullptr;
}

HOLDING_EXPORT void HoldingDriverGiveBack() {
    GiveBack();
}

HOLDING_EXPORT std::size_t HoldingDriverCount(std::uint32_t message) {
    std::lock_guard guard(lock);
    return static_cast<std::size_t>(std::count(shorts.begin(), shorts.end(), message));
}

HOLDING_EXPORT std::uint32_t DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle,
                                        std::uint16_t message, std::uintptr_t param1,
                                        std::uintptr_t param2) {
    return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
}

// There is one device, number 0; higher numbers are refused before the message is looked at.
HOLDING_EXPORT std::uint32_t MODMESSAGE(std::uint16_t device_id, std::uint16_t message,
                                        std::uintptr_t, std::uintptr_t param1,
                                        std::uintptr_t param2) {
    if (device_id >= 1)
        return MMSYSERR_BADDEVICEID;
    switch (message) {
    case MODM_GETNUMDEVS:
        return 1;
    case MODM_GETDEVCAPS: {
        MIDIOUTCAPS caps{};
        // Copying one byte less than the field holds leaves the zero from `caps{}` as the
        // terminator.
        std::strncpy(caps.szPname, "Holding", sizeof caps.szPname - 1);
        caps.wTechnology = MOD_MIDIPORT;
        caps.wChannelMask = 0xFFFF;
        return CopyDevCaps(caps, param1, param2);
    }
    case MODM_OPEN:
        return client.Open(param1, param2);
    case MODM_CLOSE:
        return client.Close();
    case MODM_PREPARE:
        return MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return MarkPrepared(param1, false);
    case MODM_DATA: {
        {
            std::lock_guard guard(lock);
            shorts.push_back(static_cast<std::uint32_t>(param1));
        }
        changed.notify_all();
        return MMSYSERR_NOERROR;
    }
    // Accepts the buffer without marking it done, so the sender has to wait for MOM_DONE. A second
    // buffer is turned away until the first has gone back.
    case MODM_LONGDATA: {
        if (param1 == 0)
            return MMSYSERR_INVALPARAM;
        {
            std::lock_guard guard(lock);
            if (held != nullptr)
                return MIDIERR_NOTREADY;
            held = reinterpret_cast<MIDIHDR*>(param1);
        }
        changed.notify_all();
        return MMSYSERR_NOERROR;
    }
    // A reset returns the held buffer by the same path as the test's own call.
    case MODM_RESET:
        GiveBack();
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
