/*
 * Answers the device messages of a MIDI output driver that serves one client at a time. Message
 * sorts them: open and close go to the client record, whose stored callback Notify uses later,
 * while short and long data run the driver's own handlers inside Handle, which turns an exception
 * into an error code. A long buffer is applied, marked done and announced with MOM_DONE before its
 * message returns.
 */
#include "platform/windows/driverclient.h"

#include "platform/windows/handles.h"
#include "platform/windows/profile.h"
#include "platform/windows/savefailures.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace platform {

MMRESULT MidiOutClient::Open(std::uintptr_t open_description, std::uintptr_t flags) {
    if (IsOpen())
        return MMSYSERR_ALLOCATED;
    if (open_description == 0)
        return MMSYSERR_INVALPARAM;
    // The parameter is an address carried as an integer. Copying the record out means that nothing
    // here depends on its alignment or on the caller keeping it after the call.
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
    // Zero is what IsOpen reads as free. The callback, instance and flags keep their old values
    // until the next Open overwrites them.
    handle_ = 0;
    return MMSYSERR_NOERROR;
}

void MidiOutClient::Notify(std::uint16_t message, std::uintptr_t param1,
                           std::uintptr_t param2) const {
    if (callback_ == 0 || handle_ == 0)
        return;
    // Window and task handles are 16 bits wide, so the low half of the callback value names the
    // target: 0x00018005 posts to 0x8005. A posted message has no room for param2.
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

MIDIOUTCAPS MakeDevCaps(std::string_view name, std::uint16_t technology, std::uint16_t voices) {
    MIDIOUTCAPS caps{};
    caps.vDriverVersion = 1;
    // The record starts zeroed and copy adds no terminator, so stopping one byte short keeps the
    // name terminated: of 40 characters the first 31 stay.
    name.copy(caps.szPname, std::min(name.size(), sizeof caps.szPname - 1));
    caps.wTechnology = technology;
    caps.wVoices = voices;
    caps.wNotes = voices;
    caps.wChannelMask = 0xFFFF;
    return caps;
}

MMRESULT CopyDevCaps(const MIDIOUTCAPS& caps, std::uintptr_t destination, std::uintptr_t size) {
    const std::size_t bytes = std::min<std::size_t>(size & 0xFFFF, sizeof caps);
    // A null destination passes when there is nothing to copy: a size of 0x10000 has a low word of
    // 0 and gives MMSYSERR_NOERROR.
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

void RegisterDriverDescription(std::string_view file_name, std::string_view description) {
    if (GetPrivateProfileString("drivers.desc", file_name, "", "CONTROL.INI", 100).empty())
        WritePrivateProfileString("drivers.desc", file_name, description, "CONTROL.INI");
}

std::uint32_t MidiOutDevice::Message(std::uint16_t device_id, std::uint16_t message,
                                     std::uintptr_t param1, std::uintptr_t param2) {
    // The one device is number 0. The test stands before the switch, so even MODM_GETNUMDEVS is
    // refused for another number.
    if (device_id >= 1)
        return MMSYSERR_BADDEVICEID;
    switch (message) {
    case MODM_GETNUMDEVS:
        return 1;
    case MODM_GETDEVCAPS:
        return CopyDevCaps(handlers_.capabilities(), param1, param2);
    case MODM_OPEN:
        return client_.Open(param1, param2);
    case MODM_CLOSE:
        return client_.Close();
    case MODM_PREPARE:
        return MarkPrepared(param1, true);
    case MODM_UNPREPARE:
        return MarkPrepared(param1, false);
    case MODM_DATA:
        // Here param1 is the packed message itself; for MODM_LONGDATA it is the address of a
        // MIDIHDR.
        return Handle([&] { handlers_.short_message(static_cast<std::uint32_t>(param1)); });
    case MODM_LONGDATA:
        return LongData(param1);
    case MODM_RESET:
        // LongData keeps no buffer beyond its own call, so a reset has none to give back.
        if (handlers_.reset != nullptr)
            handlers_.reset();
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

std::uint32_t MidiOutDevice::LongData(std::uintptr_t address) {
    if (address == 0)
        return MMSYSERR_INVALPARAM;
    // A buffer sent while one is still being played (from its MOM_DONE callback, or from
    // another thread) is refused; the caller keeps it.
    struct Busy {
        std::atomic<int>& count;
        // fetch_add returns the count before the addition: the first sender sees 0 and goes on,
        // one that comes in meanwhile sees 1 and is refused. Both subtract again on leaving.
        bool alone = count.fetch_add(1) == 0;
        ~Busy() { count.fetch_sub(1); } // also when a handler or the client's callback throws
    } busy{busy_};
    if (!busy.alone)
        return MIDIERR_NOTREADY;
    auto* header = reinterpret_cast<MIDIHDR*>(address);
    MMRESULT result = MMSYSERR_NOERROR;
    // A header without data skips the handler but is still handed back as done, with no error.
    if (header->lpData != 0)
        result = Handle([&] {
            handlers_.long_message(reinterpret_cast<const std::uint8_t*>(header->lpData),
                                   header->dwBufferLength);
        });
    // Given back done even when it failed: the sequencer goes on with its next buffer.
    header->dwFlags |= MHDR_DONE;
    client_.Notify(MOM_DONE, address, 0);
    return result;
}

template <typename Body> MMRESULT MidiOutDevice::Handle(Body body) {
    try {
        body();
        return MMSYSERR_NOERROR;
    } catch (const std::exception& e) {
        RecordSaveFailure(handlers_.capabilities().szPname, e.what());
    } catch (...) {
        RecordSaveFailure(handlers_.capabilities().szPname, "unknown failure");
    }
    return MMSYSERR_ERROR;
}

} // namespace platform
