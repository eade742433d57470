#include "drivers/quintaro/quintaro.h"

#include "card/card.h"
#include "drivers/quintaro/interpreter.h"
#include "platform/windows/driverclient.h"
#include "platform/windows/handles.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/userservices.h"

#include <cstring>

using namespace platform;

namespace quintaro {

namespace {

MIDIOUTCAPS Capabilities() {
    return platform::MakeDevCaps(kProductName, MOD_MIDIPORT, 1);
}

// This load's driver: made when the module is loaded (or at its first message, for a host
// that sends none before), with the card opened; given back at DRV_FREE, or when the module is
// unloaded without it. Never a static object: the host may send DRV_FREE late at exit, after
// static objects are gone (a pointer stays valid, and is null by then).
DriverState* driver_state = nullptr;

DriverState& Driver() {
    if (driver_state == nullptr)
        driver_state = new DriverState(card::Open());
    return *driver_state;
}

void Free() noexcept {
    delete driver_state;
    driver_state = nullptr;
}

struct FreedAtUnload {
    ~FreedAtUnload() { Free(); }
} freed_at_unload;

void ShortMessage(std::uint32_t) {} // the device makes no sound

// Prepared or not, open or not: the buffer is applied and handed back done. What goes wrong
// while applying it is thrown to the device, which answers the host with an error.
void LongMessage(const std::uint8_t* data, std::size_t length) {
    ApplyConfigBuffer(Driver(), data, static_cast<std::uint32_t>(length));
}

// Constant-initialized, so that every load of the module starts with the device closed.
constinit MidiOutDevice device{{Capabilities, ShortMessage, LongMessage, nullptr}};

void Load() noexcept try {
    Driver();
    RegisterDriverDescription(kDriverFileName, kDriverDescription);
} catch (...) {
    // A description that cannot be registered does not keep the driver from loading.
}

std::uint32_t Configure(std::uintptr_t param1) noexcept try {
    MessageBoxRequest about;
    about.type = MsgType::Plain;
    about.text = kAboutText;
    about.caption = kAboutCaption;
    about.buttons = mbOK;
    about.owner = static_cast<HWND>(param1 & 0xFFFF);
    User().MessageBox(about);
    return DRVCNF_CANCEL;
} catch (...) {
    return DRVCNF_CANCEL;
}

} // namespace

} // namespace quintaro

// Nothing that goes wrong beneath an export may leave it: the host is someone else's program.
std::uint32_t DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle,
                         std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2) try {
    switch (message) {
    case DRV_LOAD:
        quintaro::Load();
        return 1;
    case DRV_ENABLE:
    case DRV_OPEN: // any number of opens
    case DRV_CLOSE:
    case DRV_DISABLE:
        return 1;
    case DRV_FREE:
        quintaro::Free();
        return 1;
    case DRV_CONFIGURE:
        return quintaro::Configure(param1);
    case DRV_QUERYCONFIGURE:
        return 1; // configuration is offered
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_RESTART;
    default:
        return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
    }
} catch (...) {
    return 0;
}

std::uint32_t MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t,
                         std::uintptr_t param1, std::uintptr_t param2) try {
    return quintaro::device.Message(device_id, message, param1, param2);
} catch (...) {
    return MMSYSERR_ERROR;
}
