/*
 * Keeps the record of the one client that holds a MIDI output device and passes it messages by the
 * means it chose on opening. Open fills the record, Notify reads it, and a nonzero handle is the
 * sole mark that the device is open. CopyDevCaps and MarkPrepared stand apart and work on memory
 * the caller points to.
 */
#include "platform/driverclient.h"

#include "platform/handles.h"

#include <algorithm>
#include <cstring>

namespace platform {

MMRESULT MidiOutClient::Open(std::uintptr_t open_description, std::uintptr_t flags) {
    if (IsOpen())
        return MMSYSERR_ALLOCATED;
    if (open_description == 0)
        return MMSYSERR_INVALPARAM;
    MIDIOPENDESC desc;
    std::memcpy(&desc, reinterpret_cast<const void*>(open_description), sizeof desc);
    handle_ = desc.hMidi;
    callback_ = desc.dwCallback;
    instance_ = desc.dwInstance;
    flags_ = static_cast<std::uint32_t>(flags);
    // After the record is filled, so that the client receives it.
    Notify(MOM_OPEN, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT MidiOutClient::Close() {
    if (!IsOpen())
        return MMSYSERR_NOERROR;
    Notify(MOM_CLOSE, 0, 0);
    // Must follow the notification: Notify returns early on a zero handle, so clearing it first
    // would lose MOM_CLOSE.
    handle_ = 0;
    return MMSYSERR_NOERROR;
}

void MidiOutClient::Notify(std::uint16_t message, std::uintptr_t param1,
                           std::uintptr_t param2) const {
    if (callback_ == 0 || handle_ == 0)
        return;
    // Window and task handles are 16 bits wide: a callback of 0x00051234 posts to 0x1234. A posted
    // message has no room for instance_ or param2.
    const auto low_word = static_cast<std::uint16_t>(callback_ & 0xFFFF);
    switch (flags_ & CALLBACK_TYPEMASK) {
    case CALLBACK_FUNCTION:
        reinterpret_cast<MidiOutCallback>(callback_)(handle_, message, instance_, param1, param2);
        break;
    case CALLBACK_WINDOW:
        PostMessage(low_word, message, handle_, param1);
        break;
    case CALLBACK_TASK:
        PostAppMessage(low_word, message, handle_, param1);
        break;
    default:
        break;
    }
}

MMRESULT CopyDevCaps(const MIDIOUTCAPS& caps, std::uintptr_t destination, std::uintptr_t size) {
    // A size of 0x10004 counts as 4, and 0x10000 as 0, which makes even a null destination
    // succeed.
    const std::size_t bytes = std::min<std::size_t>(size & 0xFFFF, sizeof caps);
    if (destination == 0)
        return bytes == 0 ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    std::memcpy(reinterpret_cast<void*>(destination), &caps, bytes);
    return MMSYSERR_NOERROR;
}

MMRESULT MarkPrepared(std::uintptr_t header, bool prepared) {
    if (header == 0)
        return MMSYSERR_INVALPARAM;
    auto* hdr = reinterpret_cast<MIDIHDR*>(header);
    if (prepared)
        hdr->dwFlags |= MHDR_PREPARED;
    else
        hdr->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

} // namespace platform
