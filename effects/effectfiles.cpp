/*
 * Recognizes an effect file by its leading tag and turns its little-endian values into reverb or
 * chorus fields, and packs such fields into configuration messages for export. Parsing tries the
 * two FXWorkShop tags first, then splits the data as a SysEx message and unpacks its seven-bit
 * body. Each branch checks the length before it reads a value, because the read helpers do no
 * checking of their own.
 */
#include "effects/effectfiles.h"

#include <algorithm>
#include <cstring>

namespace effects {

namespace {

// The caller must have made sure that offset + 1 is inside the span. The low byte comes first:
// 0x34 0x12 reads as 0x1234.
std::uint16_t GetWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
std::uint32_t GetDword(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}
void PutWord(sysex::Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutDword(sysex::Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The size test comes first, so that the comparison never reads past a file shorter than the tag.
bool HasTag(std::span<const std::uint8_t> file, const std::array<char, 7>& tag) {
    return file.size() >= tag.size() && std::memcmp(file.data(), tag.data(), tag.size()) == 0;
}

sysex::Bytes Frame(std::uint8_t kind, const sysex::Bytes& payload) {
    const sysex::Bytes packed = sysex::PackSevenBit(payload);
    // Packed bytes are all below 0x80 and both kinds fit one message, so this always holds.
    return sysex::BuildConfigMessage(kind, packed).value_or(sysex::Bytes{});
}

// Takes an unsigned byte, so characters from 0x80 up compare as large values and fail every range;
// accented letters therefore become underscores.
bool AllowedInFileName(std::uint8_t c) {
    return c == 0x21 || c == 0x2D || (c >= 0x30 && c <= 0x39) || (c >= 0x40 && c <= 0x5A) ||
           (c >= 0x61 && c <= 0x7A) || c == 0x7E;
}

} // namespace

EffectImport ParseEffectFile(std::span<const std::uint8_t> file) {
    return ParseEffectFile(file, file.size());
}

EffectImport ParseEffectFile(std::span<const std::uint8_t> head, std::size_t file_size) {
    // Only a file read whole ends in the byte that closes its body.
    const bool whole = file_size <= head.size();
    std::span<const std::uint8_t> file = whole ? head.first(file_size) : head;
    if (HasTag(file, kFxReverbTag)) {
        // The 28 words take 56 bytes from offset 8, so 64 bytes are the least that will do.
        if (file.size() < kFxDataOffset + 56)
            return NotAnEffectFile{};
        ReverbImport reverb;
        for (std::size_t r = 0; r < reverb.words.size(); ++r)
            reverb.words[r] = GetWord(file, kFxDataOffset + 2 * r);
        return reverb;
    }
    if (HasTag(file, kFxChorusTag)) {
        // Five 16-bit values need 10 bytes, so the shortest accepted file has 18.
        if (file.size() < kFxDataOffset + 10)
            return NotAnEffectFile{};
        ChorusImport chorus;
        for (std::size_t i = 0; i < 3; ++i)
            chorus.words[i] = GetWord(file, kFxDataOffset + 2 * i);
        // Values 3 and 4 lie at offsets 14 and 16 and are widened with zeros: 0xFFFF becomes
        // 0x0000FFFF.
        for (std::size_t i = 0; i < 2; ++i)
            chorus.dwords[i] = GetWord(file, kFxDataOffset + 6 + 2 * i);
        return chorus;
    }
    auto parts = sysex::SplitSyxFile(file);
    if (!parts)
        return NotAnEffectFile{};
    // The split leaves out the last byte as the message's end. In a head cut from a longer file
    // that byte is still data, so the body is taken again up to the end of the head.
    if (!whole)
        parts->body.assign(file.begin() + parts->tag.size(), file.end());
    const bool reverb = sysex::IsConfigTag(parts->tag, sysex::kKindReverb);
    if (!reverb && !sysex::IsConfigTag(parts->tag, sysex::kKindChorus))
        return NotAnEffectFile{};
    const sysex::Bytes unpacked = sysex::UnpackSevenBit(parts->body);
    if (reverb) {
        if (unpacked.size() < sysex::kReverbRecordBytes)
            return NotAnEffectFile{};
        ReverbImport imported;
        imported.from_sysex = true;
        for (std::size_t r = 0; r < imported.words.size(); ++r)
            imported.words[r] = GetWord(unpacked, 2 * r);
        return imported;
    }
    if (unpacked.size() < sysex::kChorusRecordBytes)
        return NotAnEffectFile{};
    ChorusImport imported;
    imported.from_sysex = true;
    for (std::size_t i = 0; i < 3; ++i)
        imported.words[i] = GetWord(unpacked, 2 * i);
    // Here the double words have their full width and follow the three words, at offsets 6 and 10.
    for (std::size_t i = 0; i < 2; ++i)
        imported.dwords[i] = GetDword(unpacked, 6 + 4 * i);
    return imported;
}

sysex::Bytes ReverbSysex(const std::array<std::uint16_t, 28>& rows) {
    sysex::Bytes payload;
    payload.reserve(sysex::kReverbRecordBytes);
    for (const std::uint16_t value : rows)
        PutWord(payload, value);
    return Frame(sysex::kKindReverb, payload);
}

sysex::Bytes ChorusSysex(const std::array<std::uint16_t, 3>& words,
                         const std::array<std::uint32_t, 2>& dwords) {
    sysex::Bytes payload;
    payload.reserve(sysex::kChorusRecordBytes);
    for (const std::uint16_t value : words)
        PutWord(payload, value);
    for (const std::uint32_t value : dwords)
        PutDword(payload, value);
    return Frame(sysex::kKindChorus, payload);
}

std::string SuggestedSyxName(std::string_view entry_text) {
    std::string name(entry_text.substr(0, std::min<std::size_t>(entry_text.size(), 8)));
    // A cut entry text such as "Hall 1" followed by byte 0xAE gives "Hall_1_.syx": the space and
    // the mark are both replaced.
    for (char& c : name)
        if (!AllowedInFileName(static_cast<std::uint8_t>(c)))
            c = '_';
    return name + ".syx";
}

} // namespace effects
