/*
 * Converts records to seven-bit bytes and back, frames a body as a configuration message, and
 * takes such a message apart again from a buffer or a file's bytes. Packing and framing are
 * separate calls: BuildConfigMessage refuses bytes of 0x80 and above, so a record that may hold
 * them goes through PackSevenBit first and through UnpackSevenBit after reading. No state is kept
 * between calls.
 */
#include "sysex/configmessage.h"

#include <algorithm>

namespace sysex {

Bytes PackSevenBit(std::span<const std::uint8_t> record) {
    const std::size_t stream_bits = 8 * record.size(); // the fill byte contributes zeros
    Bytes packed(PackedLength(record.size()), 0);
    for (std::size_t k = 0; k < packed.size(); ++k) {
        std::uint8_t group = 0;
        for (std::size_t b = 0; b < 7; ++b) {
            // Bit b of group k is stream bit 7k + b. The one-byte record 80 has only bit 7 set,
            // which is k = 1, b = 0, so it packs to 00 01.
            const std::size_t j = 7 * k + b;
            // The bound is tested first, so that the last group never reads past the record's end.
            if (j < stream_bits && (record[j / 8] >> (j % 8)) & 1)
                group |= static_cast<std::uint8_t>(1u << b);
        }
        packed[k] = group;
    }
    return packed;
}

Bytes UnpackSevenBit(std::span<const std::uint8_t> packed) {
    // Packed lengths lead back to the record's: 65 bytes give 455 / 8 = 56, and 17 give 119 / 8 =
    // 14.
    Bytes record(7 * packed.size() / 8, 0);
    for (std::size_t m = 0; m < record.size(); ++m) {
        std::uint8_t value = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const std::size_t j = 8 * m + b;
            if ((packed[j / 7] >> (j % 7)) & 1)
                value |= static_cast<std::uint8_t>(1u << b);
        }
        record[m] = value;
    }
    return record;
}

namespace {

bool IsKind(std::uint8_t kind) {
    switch (kind) {
    case kKindReverb:
    case kKindChorus:
    case kKindMixer:
    case kKindUserBank:
    case kKindEmulation:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<Bytes> BuildConfigMessage(std::uint8_t kind, std::span<const std::uint8_t> body) {
    if (!IsKind(kind) || body.size() > kMaxBodyBytes)
        return std::nullopt;
    if (std::any_of(body.begin(), body.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return std::nullopt;
    Bytes message(kConfigHeader.begin(), kConfigHeader.end());
    message.reserve(body.size() + kFrameBytes);
    message.push_back(kind);
    message.insert(message.end(), body.begin(), body.end());
    message.push_back(kSysExEnd);
    return message;
}

ConfigPayload GatherConfigPayload(const std::uint8_t* buffer, std::uint32_t length) {
    ConfigPayload result;
    // The header must stand at offset 0; one later in the buffer does not count.
    if (buffer == nullptr || length < kConfigHeader.size() ||
        !std::equal(kConfigHeader.begin(), kConfigHeader.end(), buffer))
        return result;
    result.is_config = true;
    // Starting right after the header makes the kind letter bytes[0], where kind() looks for it.
    for (std::uint32_t offset = kConfigHeader.size(); offset < length; ++offset) {
        if (result.length == kMaxPayloadBytes)
            break; // full: the rest of the walk could append nothing
        // F7, status and real-time bytes are skipped and do not end the walk, so a second
        // message in the same buffer runs on into the first one's payload.
        if (buffer[offset] < 0x80)
            result.bytes[result.length++] = buffer[offset];
    }
    return result;
}

std::optional<SyxFileParts> SplitSyxFile(std::span<const std::uint8_t> file) {
    SyxFileParts parts;
    if (file.size() < parts.tag.size())
        return std::nullopt;
    std::copy_n(file.begin(), parts.tag.size(), parts.tag.begin());
    // With 7 or 8 bytes the body stays empty: an eighth byte is itself the last one, which is
    // dropped whatever its value.
    if (file.size() > parts.tag.size() + 1)
        parts.body.assign(file.begin() + parts.tag.size(), file.end() - 1);
    return parts;
}

bool IsConfigTag(const std::array<std::uint8_t, 7>& tag, std::uint8_t kind) {
    return std::equal(kConfigHeader.begin(), kConfigHeader.end(), tag.begin()) && tag[6] == kind;
}

} // namespace sysex
