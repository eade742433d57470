#pragma once
// The multimedia system's MIDI output interface: the records, numbers and driver entry points
// that applications and installable drivers speak. Address-carrying fields are pointer-sized;
// every other field keeps its Windows 3.1 width, order and little-endian encoding.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

using MMRESULT = std::uint32_t;
using HMIDIOUT = std::uint16_t;

// Results.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIDIERR_UNPREPARED = 64;
inline constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
inline constexpr MMRESULT MIDIERR_NOTREADY = 67;
inline constexpr MMRESULT MIDIERR_NODEVICE = 68; // the MIDI Mapper's device is not installed

// Notifications to a MIDI output client.
inline constexpr std::uint16_t MOM_OPEN = 0x3C7;
inline constexpr std::uint16_t MOM_CLOSE = 0x3C8;
inline constexpr std::uint16_t MOM_DONE = 0x3C9;

// Callback types of an open (bits 16 to 18 of the open flags).
inline constexpr std::uint32_t CALLBACK_TYPEMASK = 0x00070000;
inline constexpr std::uint32_t CALLBACK_NULL = 0x00000000;
inline constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000;
inline constexpr std::uint32_t CALLBACK_TASK = 0x00020000;
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x00030000;

// MIDI header flags.
inline constexpr std::uint32_t MHDR_DONE = 0x00000001;
inline constexpr std::uint32_t MHDR_PREPARED = 0x00000002;
inline constexpr std::uint32_t MHDR_INQUEUE = 0x00000004;

// Installable-driver messages (DRIVERPROC).
inline constexpr std::uint16_t DRV_LOAD = 1;
inline constexpr std::uint16_t DRV_ENABLE = 2;
inline constexpr std::uint16_t DRV_OPEN = 3;
inline constexpr std::uint16_t DRV_CLOSE = 4;
inline constexpr std::uint16_t DRV_DISABLE = 5;
inline constexpr std::uint16_t DRV_FREE = 6;
inline constexpr std::uint16_t DRV_CONFIGURE = 7;
inline constexpr std::uint16_t DRV_QUERYCONFIGURE = 8;
inline constexpr std::uint16_t DRV_INSTALL = 9;
inline constexpr std::uint16_t DRV_REMOVE = 10;
inline constexpr std::uint32_t DRVCNF_CANCEL = 0;
inline constexpr std::uint32_t DRVCNF_OK = 1;
inline constexpr std::uint32_t DRVCNF_RESTART = 2;

// MIDI output driver messages (MODMESSAGE).
inline constexpr std::uint16_t MODM_GETNUMDEVS = 1;
inline constexpr std::uint16_t MODM_GETDEVCAPS = 2;
inline constexpr std::uint16_t MODM_OPEN = 3;
inline constexpr std::uint16_t MODM_CLOSE = 4;
inline constexpr std::uint16_t MODM_PREPARE = 5;
inline constexpr std::uint16_t MODM_UNPREPARE = 6;
inline constexpr std::uint16_t MODM_DATA = 7;
inline constexpr std::uint16_t MODM_LONGDATA = 8;
inline constexpr std::uint16_t MODM_RESET = 9;

inline constexpr std::uint16_t MOD_MIDIPORT = 1; // technology: MIDI output port
inline constexpr std::uint16_t MOD_MAPPER = 5;   // technology: the MIDI Mapper

// The device number of the MIDI Mapper: not counted among the devices, it stands for the
// device SYSTEM.INI [MIDIMapper] "Device" names (by its name), by default the first device.
inline constexpr std::uint16_t MIDI_MAPPER = 0xFFFF;
inline constexpr const char* kMidiMapperName = "MIDI Mapper";

#pragma pack(push, 1)
// Output capabilities: exactly 50 bytes.
struct MIDIOUTCAPS {
    std::uint16_t wMid;
    std::uint16_t wPid;
    std::uint16_t vDriverVersion;
    char szPname[32];
    std::uint16_t wTechnology;
    std::uint16_t wVoices;
    std::uint16_t wNotes;
    std::uint16_t wChannelMask;
    std::uint32_t dwSupport;
};

// A long-message buffer.
struct MIDIHDR {
    std::uintptr_t lpData;         // address of the data
    std::uint32_t dwBufferLength;  // bytes in the buffer
    std::uint32_t dwBytesRecorded; // not used for output
    std::uint32_t dwUser;          // the client's own
    std::uint32_t dwFlags;         // MHDR_*
    std::uintptr_t lpNext;         // reserved for the driver
    std::uint32_t reserved;
};

// What MODM_OPEN gets in parameter 1.
struct MIDIOPENDESC {
    HMIDIOUT hMidi;
    std::uintptr_t dwCallback;
    std::uint32_t dwInstance;
};
#pragma pack(pop)

static_assert(sizeof(MIDIOUTCAPS) == 50);
static_assert(offsetof(MIDIOUTCAPS, szPname) == 6);
static_assert(offsetof(MIDIOUTCAPS, dwSupport) == 46);
static_assert(std::is_trivially_copyable_v<MIDIOUTCAPS>);
static_assert(offsetof(MIDIHDR, dwFlags) == sizeof(std::uintptr_t) + 12);

// A callback function: (client MIDI handle, message, instance data, parameter 1, parameter 2).
using MidiOutCallback = void (*)(HMIDIOUT handle, std::uint16_t message, std::uint32_t instance,
                                 std::uintptr_t param1, std::uintptr_t param2);

// The two exports of an installable MIDI output driver, found by these names.
using DriverProcFn = std::uint32_t (*)(std::uint32_t driver_id, std::uint16_t driver_handle,
                                       std::uint16_t message, std::uintptr_t param1,
                                       std::uintptr_t param2);
using ModMessageFn = std::uint32_t (*)(std::uint16_t device_id, std::uint16_t message,
                                       std::uintptr_t instance, std::uintptr_t param1,
                                       std::uintptr_t param2);
inline constexpr const char* kDriverProcExport = "DRIVERPROC";
inline constexpr const char* kModMessageExport = "MODMESSAGE";

// The default driver procedure: what a driver hands every message it does not handle.
std::uint32_t DrvDefDriverProc(std::uint32_t driver_id, std::uint16_t driver_handle,
                               std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2);

// The application side.
std::uint16_t midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(std::uint16_t device, MIDIOUTCAPS* caps, std::uint16_t size);
MMRESULT midiOutOpen(HMIDIOUT* handle, std::uint16_t device, std::uintptr_t callback,
                     std::uint32_t instance, std::uint32_t flags);
MMRESULT midiOutClose(HMIDIOUT handle);
MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t message);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size);
MMRESULT midiOutReset(HMIDIOUT handle);

} // namespace platform
