#pragma once
// Standard MIDI files written from plain records: a header and tracks of events at absolute
// ticks. The writer counts every chunk's length and turns the ticks into delta times; it keeps
// each event whole (no running status), so any reader takes the file.
#include <cstdint>
#include <string>
#include <vector>

namespace recorder {

enum class SmfEventKind : std::uint8_t {
    Channel, // a channel message: `bytes` is its status and data bytes
    SysEx,   // a system-exclusive message, F0 to F7 inclusive
    Meta,    // a meta event: `meta_type`, `bytes` its data
};

struct SmfEvent {
    std::uint32_t tick = 0; // absolute, from the track's start
    SmfEventKind kind = SmfEventKind::Channel;
    std::uint8_t meta_type = 0;
    std::vector<std::uint8_t> bytes;
};

struct SmfTrack {
    std::vector<SmfEvent> events; // by tick; the end of track is added by the writer
};

struct SmfFile {
    std::uint16_t format = 1;
    std::uint16_t division = 960; // ticks a quarter note
    std::vector<SmfTrack> tracks;
};

inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaTimeSignature = 0x58;

// A tempo meta event's data: microseconds a quarter note, three bytes.
std::vector<std::uint8_t> TempoBytes(std::uint32_t us_per_quarter);

// The file's bytes. Empty, with `error` set, for what no file can hold: more than 65,535 tracks,
// a division of 0 or with bit 15 set, events out of tick order, a channel message whose status
// is not a channel status or whose length does not match it, a SysEx not F0 ... F7, a data
// chunk longer than 2^28 - 1 bytes.
std::vector<std::uint8_t> WriteSmf(const SmfFile& file, std::string* error);

// The variable-length quantity of `value` (at most 0x0FFFFFFF).
void AppendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace recorder
