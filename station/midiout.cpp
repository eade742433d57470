#include "station/midiout.h"

#include "platform/windows/midiout.h"
#include "platform/windows/userservices.h"

#include <cstring>

namespace station {

namespace {
constexpr std::uint16_t kControllerAllNotesOff = 123;
constexpr std::uint16_t kControllerNrpnMsb = 99;
constexpr std::uint16_t kControllerNrpnLsb = 98;
constexpr std::uint16_t kControllerDataEntryMsb = 6;
constexpr std::uint16_t kControllerDataEntryLsb = 38;
constexpr std::uint16_t kChannelCount = 16;
// The largest name the product-name field can hold with its terminating zero.
constexpr std::size_t kMaxDeviceName = 31;
} // namespace

std::uint32_t PackShortMessage(std::uint16_t kind, std::uint16_t channel, std::uint16_t data1,
                               std::uint16_t data2) {
    // A kind below 8 would make a data byte of the status, a channel above 15 would change the
    // kind, a data byte above 127 would read as a status byte: none of them is a message.
    if (kind < 8 || kind > 15 || channel > 15 || data1 > 127 || data2 > 127)
        return 0;
    return static_cast<std::uint32_t>(kind * 16 + channel) +
           static_cast<std::uint32_t>(data1) * 256 + static_cast<std::uint32_t>(data2) * 65536;
}

MidiOutput::MidiOutput(awe::AweManager& manager)
    : MidiOutput([&manager](std::uint32_t message) { manager.AweSendMidi(message); }) {}

MidiOutput::MidiOutput(ManagerSender manager) : manager_(std::move(manager)) {}

MidiOutput::~MidiOutput() {
    MidiDeviceClose();
}

std::uint16_t MidiOutput::MidiDeviceCount() const {
    return platform::midiOutGetNumDevs();
}

std::string MidiOutput::MidiDeviceName(std::uint16_t device) const {
    platform::MIDIOUTCAPS caps{};
    if (platform::midiOutGetDevCaps(device, &caps, sizeof caps) != platform::MMSYSERR_NOERROR)
        return {};
    return std::string(caps.szPname, strnlen(caps.szPname, kMaxDeviceName));
}

bool MidiOutput::MidiDeviceOpen(std::uint16_t device) {
    if (DeviceOpen)
        return false;
    platform::HMIDIOUT handle = 0;
    if (platform::midiOutOpen(&handle, device, 0, 0, platform::CALLBACK_NULL) !=
        platform::MMSYSERR_NOERROR)
        return false;
    DeviceOpen = true;
    handle_ = handle;
    device_ = device;
    // Program 0 on channel index 1 (MIDI channel 2), to the device itself whatever the route.
    platform::midiOutShortMsg(handle_, PackShortMessage(kMidiProgramChange, 1, 0, 0));
    return true;
}

void MidiOutput::MidiDeviceClose() {
    if (!DeviceOpen)
        return;
    for (std::uint16_t channel = 0; channel < kChannelCount; ++channel)
        platform::midiOutShortMsg(
            handle_, PackShortMessage(kMidiControlChange, channel, kControllerAllNotesOff, 0));
    DeviceOpen = false;
    platform::midiOutClose(handle_);
    handle_ = 0;
}

void MidiOutput::MidiSend(std::uint16_t kind, std::uint16_t channel, std::uint16_t data1,
                          std::uint16_t data2) {
    if (!UseManager && !DeviceOpen)
        return;
    const std::uint32_t message = PackShortMessage(kind, channel, data1, data2);
    if (message == 0)
        return;
    if (UseManager)
        manager_(message);
    else
        platform::midiOutShortMsg(handle_, message); // its result is ignored
}

void MidiOutput::MidiNoteOn(std::uint16_t channel, std::uint16_t note, std::uint16_t velocity) {
    MidiSend(kMidiNoteOn, channel, note, velocity);
}

void MidiOutput::MidiNoteOff(std::uint16_t channel, std::uint16_t note, std::uint16_t velocity) {
    MidiSend(kMidiNoteOff, channel, note, velocity);
}

void MidiOutput::MidiProgramChange(std::uint16_t channel, std::uint16_t program) {
    MidiSend(kMidiProgramChange, channel, program, 0);
}

void MidiOutput::MidiPitchBend(std::uint16_t channel, std::uint16_t value) {
    if (value > 16383)
        return;
    MidiSend(kMidiPitchBend, channel, value & 0x7F, value >> 7);
}

void MidiOutput::MidiNrpn(std::uint16_t channel, std::uint16_t parameter, std::int16_t value) {
    // Half an NRPN would leave the synthesizer pointing at the parameter with a stale value:
    // check everything before the first of the four.
    if (value < -8192 || value > 8191 || parameter > 127 || channel > 15)
        return;
    const int v = value + 8192;
    MidiSend(kMidiControlChange, channel, kControllerNrpnMsb, 127);
    MidiSend(kMidiControlChange, channel, kControllerNrpnLsb, parameter);
    MidiSend(kMidiControlChange, channel, kControllerDataEntryMsb,
             static_cast<std::uint16_t>(v / 128));
    MidiSend(kMidiControlChange, channel, kControllerDataEntryLsb,
             static_cast<std::uint16_t>(v % 128));
}

std::vector<std::string> MidiOutput::FillMidiDeviceList() {
    std::vector<std::string> entries{kManagerEntry};
    DefaultMidiDevice = -1;
    const std::uint16_t count = MidiDeviceCount();
    for (std::uint16_t device = 0; device < count; ++device) {
        std::string name = MidiDeviceName(device);
        if (platform::IsCardMidiDeviceName(name))
            DefaultMidiDevice = static_cast<std::int16_t>(device);
        entries.push_back(std::move(name));
    }
    return entries;
}

bool MidiOutput::LMidiDevsChange(int selected_index) {
    MidiDeviceClose();
    UseManager = false;
    if (selected_index == 0) {
        UseManager = true;
        return false;
    }
    if (selected_index < 0)
        return false;
    if (!MidiDeviceOpen(static_cast<std::uint16_t>(selected_index - 1))) {
        platform::ShowMessage(platform::MsgType::Error, kCannotOpenMidiDevice, platform::mbOK);
        return true;
    }
    return false;
}

DeviceClosed::DeviceClosed(MidiOutput& midi) : midi_(midi) {
    if (!midi_.DeviceOpen)
        return;
    device_ = midi_.OpenDeviceNumber();
    midi_.MidiDeviceClose();
}

DeviceClosed::~DeviceClosed() {
    // A device another program took meanwhile stays closed: no route, and no box in the middle
    // of the operation.
    if (device_ && !midi_.DeviceOpen)
        midi_.MidiDeviceOpen(*device_);
}

} // namespace station
