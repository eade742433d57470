/*
 * Sends notes and pedal to a MIDI output device that is found and opened when first needed.
 * NoteOn, NoteOff and Sustain pack a message and pass it to Send, which calls Open each time; once
 * the device is open that costs only a test, and after a failure the next message tries again.
 */
#include "view/keyboardout.h"

#include "platform/windows/midiout.h"

#include <cstring>

namespace view {

namespace {

std::string DeviceName(std::uint16_t device) {
    platform::MIDIOUTCAPS caps{};
    if (platform::midiOutGetDevCaps(device, &caps, sizeof caps) != platform::MMSYSERR_NOERROR)
        return {};
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

std::uint32_t Pack(int status, int data1, int data2) {
    // Status lowest, then the data bytes cut to seven bits: note-on, key 60, velocity 100 on
    // channel 0 gives 0x643C90.
    return static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1 & 0x7F) << 8 |
           static_cast<std::uint32_t>(data2 & 0x7F) << 16;
}

} // namespace

KeyboardOut::KeyboardOut(std::string device_name) : wanted_(std::move(device_name)) {}

KeyboardOut::~KeyboardOut() {
    if (open_)
        platform::midiOutClose(handle_);
}

bool KeyboardOut::Open() {
    if (open_)
        return true;
    const std::uint16_t count = platform::midiOutGetNumDevs();
    int found = -1;
    for (std::uint16_t d = 0; d < count; ++d) {
        const std::string name = DeviceName(d);
        // There is no break: when several devices match, the last one wins.
        if (wanted_.empty() ? platform::IsCardMidiDeviceName(name) : name == wanted_) {
            found = d;
            device_ = name;
        }
    }
    if (found < 0) {
        error_ = wanted_.empty() ? "the card's synth is not among the MIDI output devices"
                                 : "no MIDI output device " + wanted_;
        return false;
    }
    if (platform::midiOutOpen(&handle_, static_cast<std::uint16_t>(found), 0, 0,
                              platform::CALLBACK_NULL) != platform::MMSYSERR_NOERROR) {
        error_ = "cannot open " + device_;
        return false;
    }
    open_ = true;
    error_.clear();
    return true;
}

bool KeyboardOut::Send(std::uint32_t message) {
    if (!Open())
        return false;
    if (platform::midiOutShortMsg(handle_, message) != platform::MMSYSERR_NOERROR) {
        // The device stays open after a refusal, so the next message is sent to the same handle.
        error_ = device_ + " refused a message";
        return false;
    }
    return true;
}

bool KeyboardOut::NoteOn(int channel, int key, int velocity) {
    // Velocity must be 1..127: MIDI reads a note-on with 0 as a note-off.
    return Send(Pack(0x90 | (channel & 0x0F), key, velocity));
}

bool KeyboardOut::NoteOff(int channel, int key) {
    return Send(Pack(0x80 | (channel & 0x0F), key, 64));
}

bool KeyboardOut::Sustain(int channel, bool down) {
    return Send(Pack(0xB0 | (channel & 0x0F), 64, down ? 127 : 0));
}

} // namespace view
