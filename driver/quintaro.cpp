#include "driver/quintaro.h"

#include "driver/interpreter.h"
#include "platform/handles.h"
#include "platform/mmsystem.h"
#include "platform/profile.h"
#include "platform/userservices.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace platform;

namespace quintaro {

namespace {

constexpr const char* kControlIni = "CONTROL.INI";
constexpr const char* kDescriptionSection = "drivers.desc";
constexpr std::size_t kDescriptionBufferChars = 100;

// The one client that may have the device open.
struct ClientRecord {
    std::uintptr_t callback = 0; // 0: no notifications
    std::uint32_t instance = 0;  // handed back to a callback function
    HMIDIOUT handle = 0;         // nonzero exactly while a client has the device open
    std::uint32_t flags = 0;     // bits 16 to 18: the callback type
};

ClientRecord g_client;

// 1 while a long-message buffer is being applied. Applying one lets other tasks run (a bank
// load takes long) and they may send another: that one is refused, not nested.
std::atomic<std::int16_t> g_busy{0};

MIDIOUTCAPS Capabilities() {
    MIDIOUTCAPS caps{};
    caps.wMid = 0;
    caps.wPid = 0;
    caps.vDriverVersion = 1;
    std::strncpy(caps.szPname, kProductName, sizeof caps.szPname - 1);
    caps.wTechnology = MOD_MIDIPORT;
    caps.wVoices = 1;
    caps.wNotes = 1;
    caps.wChannelMask = 0xFFFF;
    caps.dwSupport = 0;
    return caps;
}

std::uint32_t GetDevCaps(std::uintptr_t destination, std::uintptr_t size) {
    const MIDIOUTCAPS caps = Capabilities();
    // Only the low 16 bits of the size count, compared unsigned.
    const std::size_t bytes = std::min<std::size_t>(size & 0xFFFF, sizeof caps);
    if (bytes == 0)
        return MMSYSERR_NOERROR;
    if (destination == 0)
        return MMSYSERR_INVALPARAM;
    std::memcpy(reinterpret_cast<void*>(destination), &caps, bytes);
    return MMSYSERR_NOERROR;
}

std::uint32_t Open(std::uintptr_t open_description, std::uintptr_t flags) {
    if (g_client.handle != 0)
        return MMSYSERR_ALLOCATED;
    if (open_description == 0)
        return MMSYSERR_INVALPARAM;
    MIDIOPENDESC desc;
    std::memcpy(&desc, reinterpret_cast<const void*>(open_description), sizeof desc);
    g_client.handle = desc.hMidi;
    g_client.callback = desc.dwCallback;
    g_client.instance = desc.dwInstance;
    g_client.flags = static_cast<std::uint32_t>(flags);
    // After the record is filled, so that the client receives it.
    NotifyClient(MOM_OPEN, 0, 0);
    return MMSYSERR_NOERROR;
}

std::uint32_t Close() {
    // Sent while the handle is still set; on a closed device it reaches nobody.
    NotifyClient(MOM_CLOSE, 0, 0);
    g_client.handle = 0;
    return MMSYSERR_NOERROR;
}

std::uint32_t MarkPrepared(std::uintptr_t header, bool prepared) {
    if (header == 0)
        return MMSYSERR_INVALPARAM;
    auto* hdr = reinterpret_cast<MIDIHDR*>(header);
    if (prepared)
        hdr->dwFlags |= MHDR_PREPARED;
    else
        hdr->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

std::uint32_t LongData(std::uintptr_t header) {
    if (header == 0)
        return MMSYSERR_INVALPARAM;
    std::uint32_t result = MMSYSERR_NOERROR;
    struct Busy {
        bool alone = g_busy.fetch_add(1) == 0;
        ~Busy() { g_busy.fetch_sub(1); } // also when the client's callback throws
    } busy;
    if (!busy.alone) {
        result = MIDIERR_NOTREADY; // the caller keeps its buffer
    } else {
        auto* hdr = reinterpret_cast<MIDIHDR*>(header);
        // Prepared or not, open or not: the buffer is applied and handed back done. Nothing
        // that goes wrong while applying it may escape into the host.
        try {
            ApplyConfigBuffer(reinterpret_cast<const std::uint8_t*>(hdr->lpData),
                              hdr->dwBufferLength);
        } catch (...) {
        }
        hdr->dwFlags |= MHDR_DONE;
        NotifyClient(MOM_DONE, header, 0);
    }
    return result;
}

void Load() noexcept try {
    const std::string description = GetPrivateProfileString(
        kDescriptionSection, kDriverFileName, "", kControlIni, kDescriptionBufferChars);
    if (description.empty())
        WritePrivateProfileString(kDescriptionSection, kDriverFileName, kDriverDescription,
                                  kControlIni);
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

void NotifyClient(std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2) {
    if (g_client.callback == 0 || g_client.handle == 0)
        return;
    const auto low_word = static_cast<std::uint16_t>(g_client.callback & 0xFFFF);
    switch (g_client.flags & CALLBACK_TYPEMASK) {
    case CALLBACK_FUNCTION:
        reinterpret_cast<MidiOutCallback>(g_client.callback)(g_client.handle, message,
                                                             g_client.instance, param1, param2);
        break;
    case CALLBACK_WINDOW:
        PostMessage(low_word, message, g_client.handle, param1);
        break;
    case CALLBACK_TASK:
        PostAppMessage(low_word, message, g_client.handle, param1);
        break;
    default:
        break; // no callback, or a type the system does not define
    }
}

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
    case DRV_FREE:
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
    if (device_id >= 1)
        return MMSYSERR_BADDEVICEID; // one device
    switch (message) {
    case MODM_GETNUMDEVS:
        return 1;
    case MODM_GETDEVCAPS:
        return quintaro::GetDevCaps(param1, param2);
    case MODM_OPEN:
        return quintaro::Open(param1, param2);
    case MODM_CLOSE:
        return quintaro::Close();
    case MODM_PREPARE:
        return quintaro::MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return quintaro::MarkPrepared(param1, false);
    case MODM_DATA:
        return MMSYSERR_NOERROR; // the device makes no sound
    case MODM_LONGDATA:
        return quintaro::LongData(param1);
    case MODM_RESET:
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
} catch (...) {
    return MMSYSERR_ERROR;
}
