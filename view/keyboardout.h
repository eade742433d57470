#pragma once
// Where the view's keyboard plays: a MIDI output device of the multimedia system, opened on
// the first note. By default the card's synth (the last device whose name has "32" and "Sound
// Blaster", as MERIDOLA chooses it); a name given on the command line instead.
#include "platform/windows/mmsystem.h"

#include <cstdint>
#include <string>

namespace view {

class KeyboardOut {
public:
    explicit KeyboardOut(std::string device_name = {});
    ~KeyboardOut(); // closes the device: its notes end
    KeyboardOut(const KeyboardOut&) = delete;
    KeyboardOut& operator=(const KeyboardOut&) = delete;

    // False, with error() saying why, when no device can be opened.
    bool NoteOn(int channel, int key, int velocity);
    bool NoteOff(int channel, int key);
    bool Sustain(int channel, bool down);
    const std::string& error() const { return error_; }
    const std::string& device() const { return device_; }

private:
    bool Send(std::uint32_t message);
    bool Open();

    std::string wanted_;
    std::string device_;
    std::string error_;
    platform::HMIDIOUT handle_ = 0;
    bool open_ = false;
};

} // namespace view
