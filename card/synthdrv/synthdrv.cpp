// The card's MIDI synth as an installable MIDI output driver: one device, one client, short
// messages played by the card's synthesizer, long messages handed to it whole.
#include "card/synth.h"
#include "platform/driverclient.h"
#include "platform/mmsystem.h"
#include "platform/profile.h"

#include <cstring>

using namespace platform;

namespace {

constexpr const char* kFileName = "awe32syn.drv";
constexpr const char* kDeviceName = "Sound Blaster AWE32 MIDI Synth";
constexpr std::uint16_t kTechnologySynth = 2; // an internal synthesizer, not a port
constexpr std::uint16_t kVoices = 32;         // the EMU8000's oscillators

// Plain objects only: the host may send DRV_FREE late at exit.
MidiOutClient client;
// Counts LongData calls in progress and returns to 0 when the last one ends. It stays raised
// through the MOM_DONE notification, so a long message sent from within that notification is
// refused with MIDIERR_NOTREADY.
int busy = 0;

MIDIOUTCAPS Capabilities() {
    MIDIOUTCAPS caps{};
    caps.wMid = 0;
    caps.wPid = 0;
    caps.vDriverVersion = 1;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the
    // terminating null.
    std::strncpy(caps.szPname, kDeviceName, sizeof caps.szPname - 1);
    caps.wTechnology = kTechnologySynth;
    caps.wVoices = kVoices;
    caps.wNotes = kVoices;
    caps.wChannelMask = 0xFFFF;
    caps.dwSupport = 0;
    return caps;
}

std::uint32_t LongData(std::uintptr_t address) {
    if (address == 0)
        return MMSYSERR_INVALPARAM;
    // A refused call takes back its own increment, so the call already running still counts as
    // one.
    if (++busy > 1) {
        --busy;
        return MIDIERR_NOTREADY;
    }
    auto* header = reinterpret_cast<MIDIHDR*>(address);
    // A header without data plays nothing but is still marked done and reported to the client.
    if (header->lpData != 0)
        card::SynthLongMessage(reinterpret_cast<const std::uint8_t*>(header->lpData),
                               header->dwBufferLength);
    // Set before the notification, so a client that checks the header on MOM_DONE finds it
    // finished.
    header->dwFlags |= MHDR_DONE;
    client.Notify(MOM_DONE, address, 0);
    --busy;
    return MMSYSERR_NOERROR;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle, std::uint16_t message,
           std::uintptr_t param1, std::uintptr_t param2) {
    switch (message) {
    case DRV_LOAD:
        // Writes the description only when the entry is missing or empty, so an existing text
        // stays.
        if (GetPrivateProfileString("drivers.desc", std::string_view(kFileName), "", "CONTROL.INI",
                                    100)
                .empty())
            WritePrivateProfileString("drivers.desc", std::string_view(kFileName),
                                      std::string_view(kDeviceName), "CONTROL.INI");
        return 1;
    case DRV_ENABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_DISABLE:
    case DRV_FREE:
        return 1;
    default:
        return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
    }
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t, std::uintptr_t param1,
           std::uintptr_t param2) {
    // Device 0 is the only one. The test comes before the switch, so it holds for every message,
    // MODM_GETNUMDEVS included.
    if (device_id >= 1)
        return MMSYSERR_BADDEVICEID;
    switch (message) {
    case MODM_GETNUMDEVS:
        return 1;
    case MODM_GETDEVCAPS:
        return CopyDevCaps(Capabilities(), param1, param2);
    case MODM_OPEN:
        return client.Open(param1, param2);
    case MODM_CLOSE:
        return client.Close();
    case MODM_PREPARE:
        return MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return MarkPrepared(param1, false);
    case MODM_DATA:
        // The message comes packed as the synthesizer takes it: 0x00643C90 is status 90, then data
        // 3C and 64.
        card::SynthShortMessage(static_cast<std::uint32_t>(param1));
        return MMSYSERR_NOERROR;
    case MODM_LONGDATA:
        return LongData(param1);
    case MODM_RESET:
        // Silences what is sounding: All Notes Off on every channel.
        for (std::uint32_t channel = 0; channel < 16; ++channel)
            card::SynthShortMessage(0xB0 | channel | (123u << 8));
        // Each message packs controller 123 with value 0: channel 3 gives 0x7BB3, status B3 and
        // data 7B 00.
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
