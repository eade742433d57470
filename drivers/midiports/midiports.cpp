// midiports.drv: every writable port of the ALSA sequencer and of a running JACK server as a
// MIDI output device, named by the port. The list is taken once, when the system first asks
// for it; a port gone since then fails its next send, and opening it again finds it if it is
// back (a synthesizer started again keeps its name, not its ALSA address).
#include "platform/midiports/portsystems.h"
#include "platform/windows/driverclient.h"
#include "platform/windows/midistream.h"
#include "platform/windows/mmsystem.h"
#include "programs/midibridge/bridgestatus.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kFileName = "midiports.drv";
constexpr const char* kDescription = "ALSA and JACK MIDI ports";
constexpr const char* kClientName = "MERIDOLA";
constexpr const char* kOutPortName = "MIDI out";

struct Device {
    RtMidi::Api api;
    std::string rtmidi_name; // as listed, the ALSA address included
    midiports::PortName name;
    MIDIOUTCAPS caps{};
    MidiOutClient client;
    std::unique_ptr<RtMidiOut> out; // while open
    midiports::ErrorTrap trap;
    unsigned index = 0;                             // where the port was found at the last look
    std::chrono::steady_clock::time_point looked{}; // when
    std::uint8_t running_status = 0;
    int busy = 0;
};

struct Driver {
    bool listed = false;
    std::vector<std::unique_ptr<Device>> devices;
};

// Never destroyed: the host sends DRV_FREE from an exit hook, and closing the ports there
// is all the ending there is.
Driver& TheDriver() {
    static Driver* driver = new Driver;
    return *driver;
}

MIDIOUTCAPS Capabilities(const std::string& name) {
    return MakeDevCaps(name, MOD_MIDIPORT);
}

std::unique_ptr<RtMidiOut> NewOut(RtMidi::Api api, midiports::ErrorTrap& trap) {
    try {
        auto out = std::make_unique<RtMidiOut>(api, kClientName);
        trap.Attach(*out);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

void ListPorts(Driver& driver) {
    driver.listed = true;
    for (RtMidi::Api api : midiports::kApis) {
        if (!midiports::Available(api))
            continue;
        midiports::ErrorTrap trap;
        auto out = NewOut(api, trap);
        if (!out)
            continue;
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            trap.failed = false;
            const std::string rtmidi_name = out->getPortName(i);
            if (trap.failed || rtmidi_name.empty())
                continue;
            auto name = midiports::SplitPortName(api, rtmidi_name);
            if (IsBridgeClientName(name.client))
                continue; // ours: what is played there would come back
            auto device = std::make_unique<Device>();
            device->api = api;
            device->rtmidi_name = rtmidi_name;
            device->caps = Capabilities(midiports::DeviceName(name));
            device->name = std::move(name);
            driver.devices.push_back(std::move(device));
        }
    }
}

Driver& Listed() {
    Driver& driver = TheDriver();
    if (!driver.listed)
        ListPorts(driver);
    return driver;
}

// Finds the device's port among those `out` sees now: the same RtMidi name, else (the ALSA
// client started again) the same client and port names. False when it is gone.
bool FindPort(Device& device, RtMidiOut& out) {
    device.trap.failed = false;
    const unsigned count = out.getPortCount();
    if (device.index < count && out.getPortName(device.index) == device.rtmidi_name)
        return !device.trap.failed;
    int same_names = -1;
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = out.getPortName(i);
        if (name == device.rtmidi_name) {
            device.index = i;
            return true;
        }
        const auto parts = midiports::SplitPortName(device.api, name);
        if (same_names < 0 && parts.client == device.name.client && parts.port == device.name.port)
            same_names = static_cast<int>(i);
    }
    if (same_names < 0)
        return false;
    device.index = static_cast<unsigned>(same_names);
    device.rtmidi_name = out.getPortName(device.index);
    return true;
}

MMRESULT Open(Device& device, std::uintptr_t description, std::uintptr_t flags) {
    if (device.client.IsOpen())
        return MMSYSERR_ALLOCATED;
    auto out = NewOut(device.api, device.trap);
    if (!out || !FindPort(device, *out))
        return MIDIERR_NODEVICE;
    device.trap.failed = false;
    out->openPort(device.index, kOutPortName);
    if (device.trap.failed || !out->isPortOpen()) {
        midiports::CloseOutput(out);
        return MIDIERR_NODEVICE;
    }
    const MMRESULT result = device.client.Open(description, flags);
    if (result == MMSYSERR_NOERROR) {
        device.out = std::move(out);
        device.running_status = 0;
        device.looked = std::chrono::steady_clock::now();
    } else {
        midiports::CloseOutput(out);
    }
    return result;
}

MMRESULT Close(Device& device) {
    const MMRESULT result = device.client.Close();
    midiports::CloseOutput(device.out);
    return result;
}

// Asking RtMidi for the port list takes every port's name: a song's every note would pay
// for it. The port stays open, and the list is looked at again only once a while has passed.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

// One whole message to the port, which must still be there.
MMRESULT Send(Device& device, const std::uint8_t* bytes, std::size_t count) {
    if (!device.out)
        return MMSYSERR_INVALHANDLE;
    const auto now = std::chrono::steady_clock::now();
    if (now - device.looked >= kLookEvery) {
        if (!FindPort(device, *device.out))
            return MIDIERR_NODEVICE;
        device.looked = now;
    }
    device.trap.failed = false;
    device.out->sendMessage(bytes, count);
    return device.trap.failed ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

MMRESULT ShortMessage(Device& device, std::uint32_t message) {
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message),
                             static_cast<std::uint8_t>(message >> 8),
                             static_cast<std::uint8_t>(message >> 16)};
    if (bytes[0] < 0x80) {
        // Running status: the data bytes of the last channel message's status.
        if (device.running_status == 0)
            return MMSYSERR_INVALPARAM;
        bytes[2] = bytes[1];
        bytes[1] = bytes[0];
        bytes[0] = device.running_status;
    }
    const std::uint8_t status = bytes[0];
    // SysEx travels in long messages; undefined status bytes are nothing to send.
    if (status == 0xF0 || status == 0xF7 || status == 0xF4 || status == 0xF5 || status == 0xF9 ||
        status == 0xFD)
        return MMSYSERR_INVALPARAM;
    const auto count = static_cast<std::size_t>(1 + MidiDataBytes(status));
    for (std::size_t i = 1; i < count; ++i)
        if (bytes[i] & 0x80)
            return MMSYSERR_INVALPARAM;
    const MMRESULT result = Send(device, bytes, count);
    if (status < 0xF0)
        device.running_status = status;
    else if (status < 0xF8)
        device.running_status = 0;
    return result;
}

// The buffer's messages, each sent whole; MOM_DONE once all are out.
MMRESULT LongMessage(Device& device, std::uintptr_t address) {
    if (address == 0)
        return MMSYSERR_INVALPARAM;
    if (!device.out)
        return MMSYSERR_INVALHANDLE;
    if (device.busy > 0)
        return MIDIERR_NOTREADY; // sent again from its own MOM_DONE
    auto* header = reinterpret_cast<MIDIHDR*>(address);
    struct Collect : MidiStreamParser::Sink {
        std::vector<std::vector<std::uint8_t>> messages;
        void Message(const std::uint8_t* bytes, std::size_t count) override {
            messages.emplace_back(bytes, bytes + count);
        }
    } collect;
    MidiStreamParser parser(header->dwBufferLength + 1);
    if (header->lpData != 0)
        parser.Feed(reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBufferLength,
                    collect);
    ++device.busy;
    MMRESULT result = MMSYSERR_NOERROR;
    for (const auto& message : collect.messages) {
        result = Send(device, message.data(), message.size());
        if (result != MMSYSERR_NOERROR)
            break;
    }
    if (result == MMSYSERR_NOERROR) {
        header->dwFlags |= MHDR_DONE;
        device.client.Notify(MOM_DONE, address, 0);
    }
    --device.busy;
    return result;
}

void Reset(Device& device) {
    if (!device.out)
        return;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const std::uint8_t all_notes_off[3] = {static_cast<std::uint8_t>(0xB0 | channel), 123, 0};
        if (Send(device, all_notes_off, 3) != MMSYSERR_NOERROR)
            break;
    }
    device.running_status = 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle, std::uint16_t message,
           std::uintptr_t param1, std::uintptr_t param2) {
    switch (message) {
    case DRV_LOAD:
        RegisterDriverDescription(kFileName, kDescription);
        return 1;
    case DRV_FREE:
        for (auto& device : TheDriver().devices)
            device->out.reset();
        return 1;
    default:
        return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
    }
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t, std::uintptr_t param1,
           std::uintptr_t param2) {
    Driver& driver = Listed();
    if (message == MODM_GETNUMDEVS)
        return static_cast<std::uint32_t>(driver.devices.size());
    if (device_id >= driver.devices.size())
        return MMSYSERR_BADDEVICEID;
    Device& device = *driver.devices[device_id];
    switch (message) {
    case MODM_GETDEVCAPS:
        return CopyDevCaps(device.caps, param1, param2);
    case MODM_OPEN:
        return Open(device, param1, param2);
    case MODM_CLOSE:
        return Close(device);
    case MODM_PREPARE:
        return MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return MarkPrepared(param1, false);
    case MODM_DATA:
        return ShortMessage(device, static_cast<std::uint32_t>(param1));
    case MODM_LONGDATA:
        return LongMessage(device, param1);
    case MODM_RESET:
        Reset(device);
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
