#pragma once
// The driver's side of a MIDI output device: the one client that may have it open, the way the
// driver notifies that client, and the capabilities copy. Shared by every driver we build.
#include "platform/mmsystem.h"

#include <cstdint>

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

// MODM_GETDEVCAPS: copies the first min(size, 50) bytes of `caps` to the caller's record;
// only the low 16 bits of the size count.
MMRESULT CopyDevCaps(const MIDIOUTCAPS& caps, std::uintptr_t destination, std::uintptr_t size);

// MODM_PREPARE / MODM_UNPREPARE on the header at `header`.
MMRESULT MarkPrepared(std::uintptr_t header, bool prepared);

} // namespace platform
