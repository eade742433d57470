#pragma once
// The driver's side of a MIDI output device: the one client that may have it open, the way the
// driver notifies that client, and the capabilities copy. Shared by every driver we build.
#include "platform/windows/mmsystem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class MidiOutClient {
public:
    // MODM_OPEN: parameter 1 the open description, parameter 2 the open flags. A second client
    // gets MMSYSERR_ALLOCATED and changes nothing; the new client gets MOM_OPEN.
    MMRESULT Open(std::uintptr_t open_description, std::uintptr_t flags);
    // MODM_CLOSE: MOM_CLOSE while the handle is still set, then the device is free again.
    // Closing a closed device sends nothing.
    MMRESULT Close();
    bool IsOpen() const { return handle_ != 0; }

    // Delivers one notification by the callback type of the open flags: a function is called,
    // a window or task gets it posted (client handle as 16-bit parameter, parameter 1 as the
    // 32-bit one). Nothing without a callback or a client.
    void Notify(std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2) const;

private:
    HMIDIOUT handle_ = 0;
    std::uintptr_t callback_ = 0;
    std::uint32_t instance_ = 0;
    std::uint32_t flags_ = 0;
};

// A driver's capabilities record: version 1, every channel, `voices` voices and as many notes,
// the name cut to fit its 32 bytes with the terminating zero.
MIDIOUTCAPS MakeDevCaps(std::string_view name, std::uint16_t technology, std::uint16_t voices = 0);

// MODM_GETDEVCAPS: copies the first min(size, 50) bytes of `caps` to the caller's record;
// only the low 16 bits of the size count.
MMRESULT CopyDevCaps(const MIDIOUTCAPS& caps, std::uintptr_t destination, std::uintptr_t size);

// MODM_PREPARE / MODM_UNPREPARE on the header at `header`.
MMRESULT MarkPrepared(std::uintptr_t header, bool prepared);

// At DRV_LOAD: names the driver in [drivers.desc] of CONTROL.INI, where the Control Panel
// looks for its description, unless a description stands there already.
void RegisterDriverDescription(std::string_view file_name, std::string_view description);

// A driver's one MIDI output device with its one client: the device messages every such driver
// answers alike. The driver gives what is its own: capabilities and what its data does.
class MidiOutDevice {
public:
    // A data handler that fails throws: the message's result is then MMSYSERR_ERROR and the
    // reason is recorded for the user under the device's name (RecordSaveFailure).
    struct Handlers {
        MIDIOUTCAPS (*capabilities)();
        void (*short_message)(std::uint32_t message);
        void (*long_message)(const std::uint8_t* data, std::size_t length);
        void (*reset)(); // null: nothing to silence
    };

    // constexpr so that a driver's device is constant-initialized: the host may send DRV_FREE
    // late at exit, after dynamic objects are gone.
    constexpr explicit MidiOutDevice(Handlers handlers) : handlers_(handlers) {}

    // What MODMESSAGE does with `message` for device `device_id`.
    std::uint32_t Message(std::uint16_t device_id, std::uint16_t message, std::uintptr_t param1,
                          std::uintptr_t param2);

private:
    std::uint32_t LongData(std::uintptr_t address);
    template <typename Body> MMRESULT Handle(Body body);

    Handlers handlers_;
    MidiOutClient client_;
    // Buffers being applied. Applying one may let other tasks run (a bank load takes long) and
    // they may send another: that one is refused, not nested.
    std::atomic<int> busy_{0};
};

} // namespace platform
