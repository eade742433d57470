#pragma once
// Standard MIDI files built byte by byte for the tests: a header and track chunks whose
// lengths are counted here, so that a test states only the events (or the damage).
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace smftest {

inline std::string B(std::initializer_list<int> bytes) {
    std::string text;
    for (int byte : bytes)
        text += static_cast<char>(byte);
    return text;
}

inline std::string Be32(std::uint32_t value) {
    return B({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
              static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

inline std::string Be16(std::uint16_t value) {
    return B({value >> 8, value & 0xFF});
}

inline std::string Chunk(const std::string& id, const std::string& body) {
    return id + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

inline std::string Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Chunk("MThd", Be16(format) + Be16(tracks) + Be16(division));
}

// The end-of-track meta event after no delta.
inline const std::string kEndOfTrack = B({0x00, 0xFF, 0x2F, 0x00});

// A tempo meta event after `delta` (one byte).
inline std::string Tempo(int delta, std::uint32_t us_per_quarter) {
    return B({delta, 0xFF, 0x51, 0x03, static_cast<int>(us_per_quarter >> 16),
              static_cast<int>((us_per_quarter >> 8) & 0xFF),
              static_cast<int>(us_per_quarter & 0xFF)});
}

// A whole file: the header, then one MTrk chunk a body.
inline std::string Smf(std::uint16_t format, std::uint16_t division,
                       std::initializer_list<std::string> tracks) {
    std::string file = Header(format, static_cast<std::uint16_t>(tracks.size()), division);
    for (const std::string& track : tracks)
        file += Chunk("MTrk", track);
    return file;
}

inline std::span<const std::uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace smftest
