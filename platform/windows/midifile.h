#pragma once
// Standard MIDI files (.mid): the reader that turns a file's bytes into one list of the events
// to send, in time order, each with its time from the start. Formats 0 and 1, tempo changes,
// SMPTE time divisions, running status, system-exclusive events (F0 and F7 packets) and meta
// events. Every length is checked against the chunk that holds it; a damaged file is refused
// whole, with the reason.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Larger files are refused before they are read: no song of the kind a sequencer plays
// needs more, and the event list stays within a few hundred megabytes.
inline constexpr std::size_t kMaxMidiFileBytes = 16u << 20;
// Times are reported in 32-bit milliseconds: a file that lasts longer cannot be played.
inline constexpr std::int64_t kMaxMidiFileLengthUs = 0xFFFFFFFFll * 1000;
// Tempo before the first tempo event: 120 beats a minute.
inline constexpr std::uint32_t kDefaultTempoUsPerQuarter = 500000;

// One message to send. A short message packs status, data 1 << 8 and data 2 << 16; a long one
// (`long_size` > 0) is `long_size` bytes of MidiSong::long_data from `message` on.
struct MidiFileEvent {
    std::int64_t time_us;
    std::uint32_t message;
    std::uint32_t long_size;
};

struct MidiSong {
    std::uint16_t format = 0;
    std::uint16_t track_count = 0;
    std::uint16_t division = 0; // the header's word: ticks a quarter, or SMPTE when bit 15 is set
    std::vector<MidiFileEvent> events; // by time; events of one time keep track, then file, order
    std::vector<std::uint8_t> long_data;
    std::int64_t length_us = 0; // the end of the longest track
};

enum class MidiFileProblem { None, NotFound, Unreadable, Invalid };

struct MidiFileResult {
    MidiFileProblem problem = MidiFileProblem::None;
    std::string reason; // one line, empty on success
    explicit operator bool() const { return problem == MidiFileProblem::None; }
};

// The time in microseconds of `ticks` at `us_per_quarter` and the header's division word
// (SMPTE divisions ignore the tempo). Rounded down.
std::int64_t MidiTicksToUs(std::uint64_t ticks, std::uint32_t us_per_quarter,
                           std::uint16_t division);

// Reads a whole file from memory into `song`; on failure `song` is left empty.
MidiFileResult ReadMidiFile(std::span<const std::uint8_t> bytes, MidiSong& song);
// Reads the file at `path` (at most kMaxMidiFileBytes) and then as above.
MidiFileResult LoadMidiFile(const std::filesystem::path& path, MidiSong& song);

} // namespace platform
