#pragma once
// Configuration SysEx messages: F0, "AWE32", a kind letter, a body, F7. MERIDOLA writes them
// to .syx files; QUINTARO applies what a sequencer plays to it. Pure functions on bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sysex {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSysExStart = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
// F0 followed by the letters "AWE32".
inline constexpr std::array<std::uint8_t, 6> kConfigHeader = {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32};

// Kind letters.
inline constexpr std::uint8_t kKindReverb = 'R';
inline constexpr std::uint8_t kKindChorus = 'C';
inline constexpr std::uint8_t kKindMixer = 'M';
inline constexpr std::uint8_t kKindUserBank = 'U';
inline constexpr std::uint8_t kKindEmulation = 'E';

// A whole message, and what a reader gathers after the header (kind letter and body).
inline constexpr std::size_t kMaxMessageBytes = 255;
inline constexpr std::size_t kMaxPayloadBytes = 255;
// Frame bytes around a body: header, kind letter, F7.
inline constexpr std::size_t kFrameBytes = kConfigHeader.size() + 2;
inline constexpr std::size_t kMaxBodyBytes = kMaxMessageBytes - kFrameBytes;

// Sizes before packing, and the bodies as written.
inline constexpr std::size_t kReverbRecordBytes = 56;
inline constexpr std::size_t kChorusRecordBytes = 14;
inline constexpr std::size_t kMixerBodyBytes = 8;

// The record read as a bit string, bit 0 of byte 0 first, cut into seven-bit groups, as if one
// zero fill byte followed it: floor(8 (L + 1) / 7) bytes, one fewer when 7 divides L + 1.
Bytes PackSevenBit(std::span<const std::uint8_t> record);
// floor(7 n / 8) bytes from n packed bytes; the last fewer-than-8 bits are dropped. Bit 7 of
// each packed byte is ignored.
Bytes UnpackSevenBit(std::span<const std::uint8_t> packed);

inline constexpr std::size_t PackedLength(std::size_t record_bytes) {
    const std::size_t stream_bits = 8 * (record_bytes + 1);
    return stream_bits / 7 - ((record_bytes + 1) % 7 == 0 ? 1 : 0);
}
static_assert(PackedLength(kReverbRecordBytes) == 65);
static_assert(PackedLength(kChorusRecordBytes) == 17);

// The message for `kind` and `body`; nothing when the kind is none of the five letters, a body
// byte is 0x80 or above (it would read as a MIDI status byte), or the message would exceed
// 255 bytes.
std::optional<Bytes> BuildConfigMessage(std::uint8_t kind, std::span<const std::uint8_t> body);

struct ConfigPayload {
    bool is_config = false; // the buffer starts with the header
    std::array<std::uint8_t, kMaxPayloadBytes> bytes{};
    std::size_t length = 0;

    std::span<const std::uint8_t> payload() const { return {bytes.data(), length}; }
    // 0 when the payload is empty.
    std::uint8_t kind() const { return length > 0 ? bytes[0] : 0; }
    std::span<const std::uint8_t> body() const {
        return length > 1 ? payload().subspan(1) : std::span<const std::uint8_t>{};
    }
};

// The reader's rule: the first six bytes must be the header; after them every byte below 0x80
// is appended to the payload until it holds 255 bytes, and bytes of 0x80 and above (F7,
// status and real-time bytes) are skipped without ending the walk. A null buffer is no message.
ConfigPayload GatherConfigPayload(const std::uint8_t* buffer, std::uint32_t length);
inline ConfigPayload GatherConfigPayload(std::span<const std::uint8_t> buffer) {
    return GatherConfigPayload(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

// A .syx file as a file reader takes it: the first seven bytes are the type tag (header and
// kind letter), the body runs from offset 7 up to, not including, the file's last byte.
struct SyxFileParts {
    std::array<std::uint8_t, 7> tag{};
    Bytes body;
};
// Nothing for a file shorter than the seven tag bytes.
std::optional<SyxFileParts> SplitSyxFile(std::span<const std::uint8_t> file);
// Whether `tag` is the header followed by `kind`.
bool IsConfigTag(const std::array<std::uint8_t, 7>& tag, std::uint8_t kind);

} // namespace sysex
