#pragma once
// A MIDI byte stream cut into whole messages, as a MIDI cable delivers it: running status,
// real-time bytes anywhere (also inside a SysEx), SysEx joined from as many pieces as it
// arrives in. What cannot make a whole message is dropped and counted, never passed on.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class MidiStreamParser {
public:
    // Receives each whole message: 1 to 3 bytes for a short message, F0 ... F7 for a SysEx.
    class Sink {
    public:
        virtual void Message(const std::uint8_t* bytes, std::size_t count) = 0;

    protected:
        ~Sink() = default;
    };

    // A SysEx longer than `max_sysex_bytes` is dropped whole when it ends.
    explicit MidiStreamParser(std::size_t max_sysex_bytes = 64 * 1024)
        : max_sysex_bytes_(max_sysex_bytes) {}

    void Feed(const std::uint8_t* bytes, std::size_t count, Sink& sink);

    // Drops a message that has begun but not ended (its sender is gone); counted when there
    // was one. Running status stays.
    void Abandon();

    // True while a message has begun and not ended.
    bool Pending() const { return in_sysex_ || (status_ != 0 && have_ != 0); }

    // Messages dropped: a SysEx cut off or too long, a message cut off by a status byte,
    // data bytes with no status, undefined status bytes.
    std::uint64_t dropped() const { return dropped_; }

private:
    void StartMessage(std::uint8_t status);

    std::size_t max_sysex_bytes_;
    std::vector<std::uint8_t> sysex_;
    bool in_sysex_ = false;
    bool sysex_too_long_ = false;
    std::uint8_t status_ = 0;   // running status, or the system common message being read
    std::uint8_t data_[2] = {}; // data bytes read for it
    int have_ = 0;
    int need_ = 0;
    bool keep_status_ = false; // channel messages keep running status, system common ones not
    bool stray_ = false;       // inside a run of data bytes already counted as dropped
    std::uint64_t dropped_ = 0;
};

// Data bytes that follow `status` (0 for a real-time or undefined status, and for F0 and F7).
int MidiDataBytes(std::uint8_t status);

// The short message value of the multimedia system: byte 0 status, then the data bytes.
inline std::uint32_t PackShortMidi(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count && i < 3; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

} // namespace platform
