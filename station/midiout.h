#pragma once
// MIDI output routing: the one sender every note, controller, NRPN and pitch bend of MERIDOLA
// leaves through. The route is either the card's manager library (message 401) or one of the
// system's MIDI output devices; at most one is active, and with neither nothing is sent.
#include "access/awemanager.h"
#include "platform/windows/mmsystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace station {

// Message kinds (the status byte's upper nibble).
inline constexpr std::uint16_t kMidiNoteOff = 8;
inline constexpr std::uint16_t kMidiNoteOn = 9;
inline constexpr std::uint16_t kMidiControlChange = 11;
inline constexpr std::uint16_t kMidiProgramChange = 12;
inline constexpr std::uint16_t kMidiPitchBend = 14;

// Entry 0 of the device list.
inline constexpr const char* kManagerEntry = "-- AWE Manager method --";
inline constexpr const char* kCannotOpenMidiDevice = "Cannot open midi device";

// The short message kind * 16 + channel, data 1 << 8, data 2 << 16; 0 when a field does not fit
// (kind outside 8..15, channel outside 0..15, a data byte above 127). 0 is never a valid short
// message, since its status byte would be 0.
std::uint32_t PackShortMessage(std::uint16_t kind, std::uint16_t channel, std::uint16_t data1,
                               std::uint16_t data2);

class MidiOutput {
public:
    // Where the manager route goes: a manager binding's message 401, or a test's recorder.
    using ManagerSender = std::function<void(std::uint32_t message)>;

    explicit MidiOutput(awe::AweManager& manager);
    explicit MidiOutput(ManagerSender manager);
    ~MidiOutput(); // closes an open device (with its All Notes Off)
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // True while the first list entry is selected; start-up sets it.
    bool UseManager = false;
    // True while a system device is open (read only: MidiDeviceOpen and MidiDeviceClose set it).
    bool DeviceOpen = false;
    // The card's MIDI device number, found by FillMidiDeviceList; -1 when there is none.
    std::int16_t DefaultMidiDevice = -1;

    std::uint16_t MidiDeviceCount() const;
    // The product name (up to 31 characters); empty when the system reports an error.
    std::string MidiDeviceName(std::uint16_t device) const;
    // False when a device is already open or the system refuses; on success sends program 0
    // on channel index 1.
    bool MidiDeviceOpen(std::uint16_t device);
    // All Notes Off on channels 0..15, then closes. Nothing when no device is open.
    void MidiDeviceClose();
    // The device number of the open device (meaningful while DeviceOpen).
    std::uint16_t OpenDeviceNumber() const { return device_; }

    // Sends on the active route. A message with a field that does not fit (see
    // PackShortMessage) is not sent at all: a note outside 0..127 plays nothing and its
    // note-off sends nothing either.
    void MidiSend(std::uint16_t kind, std::uint16_t channel, std::uint16_t data1,
                  std::uint16_t data2);
    void MidiNoteOn(std::uint16_t channel, std::uint16_t note, std::uint16_t velocity);
    void MidiNoteOff(std::uint16_t channel, std::uint16_t note, std::uint16_t velocity);
    void MidiProgramChange(std::uint16_t channel, std::uint16_t program);
    // value 0..16383, 8192 the centre; above 16383 nothing is sent.
    void MidiPitchBend(std::uint16_t channel, std::uint16_t value);
    // CC 99 = 127, CC 98 = parameter, CC 6 = v / 128, CC 38 = v % 128 with v = value + 8192.
    // A value outside -8192..8191 or a parameter above 127 sends none of the four.
    void MidiNrpn(std::uint16_t channel, std::uint16_t parameter, std::int16_t value);

    // The device list's entries: kManagerEntry, then every device's name in device order.
    // Sets DefaultMidiDevice by platform::IsCardMidiDeviceName (the last such device wins, -1 if
    // none).
    std::vector<std::string> FillMidiDeviceList();

    // The list's selection changed to `selected_index` (0 the manager entry, k >= 1 device
    // k - 1, negative none): leaves the current route, then takes the new one. A device that
    // cannot be opened shows "Cannot open midi device"; the result is then true and the caller
    // must clear the list's selection (the route stays none).
    bool LMidiDevsChange(int selected_index);

private:
    ManagerSender manager_;
    platform::HMIDIOUT handle_ = 0;
    std::uint16_t device_ = 0;
};

// The open system device closed for a scope in which the card changes what it plays (with the
// device's All Notes Off), and the same device opened again at its end; on the manager route or
// with no device open it does nothing. The route stays with the MIDI output: nobody asks the
// device list which entry it shows.
class DeviceClosed {
public:
    explicit DeviceClosed(MidiOutput& midi);
    ~DeviceClosed();
    DeviceClosed(const DeviceClosed&) = delete;
    DeviceClosed& operator=(const DeviceClosed&) = delete;

private:
    MidiOutput& midi_;
    std::optional<std::uint16_t> device_;
};

} // namespace station
