#include "platform/windows/midistream.h"

namespace platform {

int MidiDataBytes(std::uint8_t status) {
    if (status < 0x80)
        return 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 2; // note off/on, key pressure, control change, pitch bend
    if (status < 0xE0)
        return 1; // program change, channel pressure
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default:
        return 0;
    }
}

void MidiStreamParser::Abandon() {
    if (Pending())
        ++dropped_;
    in_sysex_ = false;
    sysex_too_long_ = false;
    sysex_.clear();
    have_ = 0;
    if (!keep_status_)
        status_ = 0;
}

void MidiStreamParser::StartMessage(std::uint8_t status) {
    // Any status byte but a real-time one ends what was being read.
    Abandon();
    stray_ = false;
    status_ = status;
    need_ = MidiDataBytes(status);
    keep_status_ = status < 0xF0;
}

void MidiStreamParser::Feed(const std::uint8_t* bytes, std::size_t count, Sink& sink) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= 0xF8) {
            // Real time: passed on at once, whatever it interrupts. F9 and FD are undefined.
            if (byte == 0xF9 || byte == 0xFD)
                ++dropped_;
            else
                sink.Message(&byte, 1);
            continue;
        }
        if (byte == 0xF0) {
            StartMessage(0);
            in_sysex_ = true;
            sysex_.push_back(byte);
            continue;
        }
        if (byte == 0xF7) {
            if (!in_sysex_) {
                ++dropped_; // an end with no start
                continue;
            }
            sysex_.push_back(byte);
            if (sysex_too_long_)
                ++dropped_;
            else
                sink.Message(sysex_.data(), sysex_.size());
            in_sysex_ = false;
            sysex_too_long_ = false;
            sysex_.clear();
            continue;
        }
        if (byte & 0x80) {
            StartMessage(byte);
            if (byte == 0xF4 || byte == 0xF5) {
                ++dropped_; // undefined system common
                status_ = 0;
            } else if (need_ == 0) {
                sink.Message(&byte, 1); // tune request
                status_ = 0;
            }
            continue;
        }
        // A data byte.
        if (in_sysex_) {
            if (sysex_.size() + 1 >= max_sysex_bytes_)
                sysex_too_long_ = true;
            else
                sysex_.push_back(byte);
            continue;
        }
        if (status_ == 0 || need_ == 0) {
            if (!stray_)
                ++dropped_; // one count for a run of data bytes that belong to nothing
            stray_ = true;
            continue;
        }
        data_[have_++] = byte;
        if (have_ == need_) {
            const std::uint8_t message[3] = {status_, data_[0], data_[1]};
            sink.Message(message, static_cast<std::size_t>(1 + need_));
            have_ = 0;
            if (!keep_status_)
                status_ = 0;
        }
    }
}

} // namespace platform
