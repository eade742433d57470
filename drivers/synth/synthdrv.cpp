// The card's MIDI synth as an installable MIDI output driver: one device, one client, short
// messages played by the card's synthesizer, long messages handed to it whole.
#include "card/enginestate.h"
#include "card/synth.h"
#include "platform/windows/driverclient.h"
#include "platform/windows/mmsystem.h"

#include <cstring>
#include <stdexcept>
#include <string>

using namespace platform;

namespace {

constexpr const char* kFileName = "awe32syn.drv";
constexpr const char* kDeviceName = "Sound Blaster AWE32 MIDI Synth";
constexpr std::uint16_t kTechnologySynth = 2; // an internal synthesizer, not a port
constexpr std::uint16_t kVoices = 32;         // the EMU8000's oscillators

MIDIOUTCAPS Capabilities() {
    return MakeDevCaps(kDeviceName, kTechnologySynth, kVoices);
}

// A message the synthesizer could not take fails with its reason (MidiOutDevice answers the
// host with an error).
void ShortMessage(std::uint32_t message) {
    std::string reason;
    if (!card::SynthShortMessage(message, &reason))
        throw std::runtime_error(reason);
}

void LongMessage(const std::uint8_t* data, std::size_t length) {
    std::string reason;
    if (!card::SynthLongMessage(data, length, &reason))
        throw std::runtime_error(reason);
}

// Silences what is sounding: All Notes Off on every channel.
void Reset() {
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        card::SynthShortMessage(0xB0 | channel | (123u << 8));
}

constinit MidiOutDevice device{{Capabilities, ShortMessage, LongMessage, Reset}};

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle, std::uint16_t message,
           std::uintptr_t param1, std::uintptr_t param2) {
    if (message == DRV_LOAD)
        RegisterDriverDescription(kFileName, kDeviceName);
    return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t, std::uintptr_t param1,
           std::uintptr_t param2) {
    const std::uint32_t result = device.Message(device_id, message, param1, param2);
    // The sound engine starts when the device is opened and stays while it is open.
    if (message == MODM_OPEN && result == MMSYSERR_NOERROR)
        card::EngineDeviceOpened();
    else if (message == MODM_CLOSE && result == MMSYSERR_NOERROR)
        card::EngineDeviceClosed();
    return result;
}
