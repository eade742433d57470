/*
 * Turns the bytes of a standard MIDI file into one list of events timed in microseconds, merged
 * from its tracks, plus the song's length. LoadMidiFile reads the file and hands its bytes to
 * ReadMidiFile, which runs a Parser over them once. The header comes first, as it gives the number
 * of tracks and the meaning of a tick; each track then adds its events and tempo changes in ticks.
 * Times are worked out after the last track, because a tempo event in one track changes the speed
 * of all. A refusal travels up as a text, empty on success, and leaves the caller a reset song.
 */
#include "platform/windows/midifile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 14; // "MThd", its length, format, tracks, division
// A four-character id and a big-endian length that does not count these eight bytes.
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;

// The casts come before the shifts: a byte promotes to signed int, and one of 0x80 or more shifted
// by 24 would not fit there.
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// The SMPTE frame rate as a fraction of frames a second, from the division's upper byte.
bool SmpteRate(std::uint16_t division, std::int64_t& frames, std::int64_t& per_seconds) {
    // The upper byte is the frame rate as a negative signed number: 0xE7 is -25, so the code is
    // 25.
    const int code = -static_cast<std::int8_t>(division >> 8);
    switch (code) {
    case 24:
    case 25:
    case 30:
        frames = code;
        per_seconds = 1;
        return true;
    case 29: // drop frame: 29.97 frames a second
        frames = 30000;
        per_seconds = 1001;
        return true;
    default:
        return false;
    }
}

// An event whose time is still in ticks; event.time_us stays 0 until Timing knows the whole tempo
// map.
struct Pending {
    std::uint64_t tick;
    MidiFileEvent event;
};

struct TempoChange {
    std::uint64_t tick;
    std::uint32_t us_per_quarter;
};

// The tempo map: where each tempo begins, in ticks and in microseconds.
struct TempoSegment {
    // Ticks rise strictly from one segment to the next and the first begins at tick 0, so every
    // tick falls into exactly one segment.
    std::uint64_t tick;
    std::int64_t us;
    std::uint32_t us_per_quarter;
};

// Fills the song it was given from one file's bytes. Run is meant to be called once per object, as
// the collected events, tempos and end tick are never cleared. The bytes and the song must outlive
// it, because it keeps only a view of the one and a reference to the other.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, MidiSong& song) : bytes_(bytes), song_(song) {}

    // Empty on success, else the reason.
    std::string Run();

private:
    std::string Header(std::size_t& first_chunk);
    std::string Track(int track, std::size_t begin, std::size_t end);
    // A variable-length quantity at `pos` inside [pos, end): at most four bytes.
    std::string Vlq(std::size_t& pos, std::size_t end, std::uint32_t& value, const char* what);
    // Tracks are counted from 0 in the code and from 1 in the text; the byte is an offset from the
    // start of the file, not of the track.
    std::string At(int track, std::size_t pos, const std::string& what) const {
        return "track " + std::to_string(track + 1) + ", byte " + std::to_string(pos) + ": " + what;
    }
    std::string Timing();

    std::span<const std::uint8_t> bytes_;
    MidiSong& song_;
    std::vector<Pending> pending_;
    std::vector<TempoChange> tempos_;
    // The latest end of any track, so silence before an end-of-track event counts towards the
    // song's length.
    std::uint64_t end_tick_ = 0;
};

std::string Parser::Vlq(std::size_t& pos, std::size_t end, std::uint32_t& value, const char* what) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            return std::string(what) + " runs past the end of its track";
        const std::uint8_t byte = bytes_[pos++];
        // Each byte adds seven bits, the highest first, and a clear top bit marks the last: 81 48
        // gives 1 * 128 + 72 = 200. Four bytes reach at most 0x0FFFFFFF.
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80) == 0)
            return {};
    }
    return std::string(what) + " is longer than four bytes";
}

std::string Parser::Header(std::size_t& first_chunk) {
    if (bytes_.size() < 4 || std::memcmp(bytes_.data(), "MThd", 4) != 0)
        return "no MThd header: not a standard MIDI file";
    if (bytes_.size() < kHeaderBytes)
        return "the header is cut short (" + std::to_string(bytes_.size()) + " of " +
               std::to_string(kHeaderBytes) + " bytes)";
    const std::uint32_t length = Be32(bytes_.data() + 4);
    if (length < 6)
        return "header chunk of " + std::to_string(length) + " bytes (6 expected)";
    // The size is at least 14 here, so the subtraction cannot wrap.
    if (length > bytes_.size() - kChunkHeaderBytes)
        return "header chunk of " + std::to_string(length) + " bytes runs past the end of the file";
    song_.format = Be16(bytes_.data() + 8);
    song_.track_count = Be16(bytes_.data() + 10);
    song_.division = Be16(bytes_.data() + 12);
    if (song_.format == 2)
        return "format 2 (independent patterns) is not supported";
    if (song_.format > 2)
        return "unknown format " + std::to_string(song_.format);
    if (song_.track_count == 0)
        return "the header declares no track";
    if (song_.format == 0 && song_.track_count != 1)
        return "format 0 with " + std::to_string(song_.track_count) + " tracks (1 expected)";
    // The top bit selects SMPTE time: frame rate above, ticks a frame below. Otherwise the value
    // is ticks a quarter note. Both zero cases are refused here because MidiTicksToUs divides by
    // these numbers.
    if (song_.division & 0x8000) {
        std::int64_t frames = 0;
        std::int64_t per_seconds = 0;
        if (!SmpteRate(song_.division, frames, per_seconds))
            return "unknown SMPTE frame rate " +
                   std::to_string(-static_cast<std::int8_t>(song_.division >> 8));
        if ((song_.division & 0xFF) == 0)
            return "SMPTE division of 0 ticks a frame";
    } else if (song_.division == 0) {
        return "division of 0 ticks a quarter note";
    }
    // A longer header is allowed; what follows the known fields is skipped.
    first_chunk = kChunkHeaderBytes + length;
    return {};
}

// Walks one track's events from pos to end, both offsets into the whole file. Channel messages and
// system-exclusive data go to pending_, tempo changes to tempos_, and other meta events are passed
// over. Every length is compared with end - pos before its bytes are touched, and pos never passes
// end, so that difference cannot wrap.
std::string Parser::Track(int track, std::size_t pos, std::size_t end) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    bool sysex_open = false; // an F0 packet not closed by F7 yet: F7 packets continue it
    while (pos < end) {
        const std::size_t event_pos = pos;
        std::uint32_t delta = 0;
        if (std::string why = Vlq(pos, end, delta, "a delta time"); !why.empty())
            return At(track, event_pos, why);
        // Delta times add up across all events, including those that send nothing; skipping one
        // would shift the rest of the track.
        tick += delta;
        if (pos >= end)
            return At(track, event_pos, "a delta time without an event at the end of the track");
        std::uint8_t status = bytes_[pos];
        const bool own_status = status >= 0x80;
        if (!own_status) {
            if (running == 0)
                return At(track, pos, "data byte " + Hex2(status) + " without a status byte");
            // pos stays on this byte, since it is already the first data byte of the message.
            status = running; // running status: the data bytes follow at once
        } else {
            ++pos;
        }

        if (status < 0xF0) {
            if (own_status)
                running = status;
            // Program change (Cn) and channel pressure (Dn) carry one data byte, the other channel
            // messages two.
            const std::size_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (end - pos < count)
                return At(track, event_pos, "a channel message runs past the end of its track");
            std::uint32_t message = status;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t data = bytes_[pos + i];
                if (data & 0x80)
                    return At(track, pos + i,
                              "status " + Hex2(status) + " followed by byte " + Hex2(data));
                // The status sits in the lowest byte and the data bytes above it: 90 3C 64 becomes
                // 0x00643C90.
                message |= static_cast<std::uint32_t>(data) << (8 * (i + 1));
            }
            pos += count;
            // The last member is 0 for a short message. For system-exclusive data it is the byte
            // count, which is at least 1, so the two kinds can be told apart by it.
            pending_.push_back({tick, {0, message, 0}});
            continue;
        }

        // The format ends running status at system-exclusive and meta events, yet files that
        // go on with it after them are common and other players play them. A file that keeps
        // to the format has a status byte there anyway, so the status stays in force.
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (std::string why = Vlq(pos, end, length, "a system-exclusive length"); !why.empty())
                return At(track, event_pos, why);
            if (length > end - pos)
                return At(track, event_pos,
                          "a system-exclusive event of " + std::to_string(length) +
                              " bytes runs past the end of its track");
            const auto* data = bytes_.data() + pos;
            pos += length;
            const bool closed = length > 0 && data[length - 1] == 0xF7;
            if (status == 0xF7 && length == 0)
                continue; // an empty packet sends nothing
            // The event keeps an offset into long_data rather than a pointer, because later
            // insertions may move the vector's storage.
            const auto offset = static_cast<std::uint32_t>(song_.long_data.size());
            if (status == 0xF0) {
                // The F0 is the event's status; the message sent begins with it.
                song_.long_data.push_back(0xF0);
                sysex_open = !closed;
            } else if (sysex_open && closed) {
                sysex_open = false;
            }
            // For an F7 packet only the data is stored, without the F7 that introduced it. A
            // closing F7 is part of the data and is therefore stored too.
            song_.long_data.insert(song_.long_data.end(), data, data + length);
            pending_.push_back(
                {tick, {0, offset, static_cast<std::uint32_t>(song_.long_data.size() - offset)}});
            continue;
        }

        if (status == 0xFF) {
            if (pos >= end)
                return At(track, event_pos, "a meta event without its type");
            const std::uint8_t type = bytes_[pos++];
            std::uint32_t length = 0;
            if (std::string why = Vlq(pos, end, length, "a meta event's length"); !why.empty())
                return At(track, event_pos, why);
            if (length > end - pos)
                return At(track, event_pos,
                          "meta event " + Hex2(type) + " of " + std::to_string(length) +
                              " bytes runs past the end of its track");
            const auto* data = bytes_.data() + pos;
            pos += length;
            if (type == kMetaEndOfTrack) {
                end_tick_ = std::max(end_tick_, tick);
                return {}; // whatever follows in the chunk is not part of the track
            }
            if (type == kMetaTempo) {
                if (length != 3)
                    return At(track, event_pos,
                              "tempo event of " + std::to_string(length) + " bytes (3 expected)");
                // Three big-endian bytes: 07 A1 20 is 500000 microseconds a quarter note, or 120
                // quarter notes a minute.
                const std::uint32_t tempo =
                    static_cast<std::uint32_t>(data[0]) << 16 | data[1] << 8 | data[2];
                if (tempo == 0)
                    return At(track, event_pos, "tempo of 0 microseconds a quarter note");
                tempos_.push_back({tick, tempo});
            }
            // Text, names, key and time signatures, ...: nothing to send.
            continue;
        }

        // What gets here is F1 to F6 or F8 to FE; the other values were handled above.
        return At(track, event_pos, "status byte " + Hex2(status) + " cannot stand in a track");
    }
    // A track without its end-of-track event ends with its chunk.
    end_tick_ = std::max(end_tick_, tick);
    return {};
}

// Turns ticks into microseconds in three steps: build the tempo map, take the length from the last
// end tick, then sort and time the events. No event lies after end_tick_, so once the length is
// accepted no event time exceeds it.
std::string Parser::Timing() {
    // Tempo events of any track change the tempo of the whole song, in time order.
    std::stable_sort(tempos_.begin(), tempos_.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::vector<TempoSegment> segments{{0, 0, kDefaultTempoUsPerQuarter}};
    for (const TempoChange& change : tempos_) {
        const TempoSegment& last = segments.back();
        // A segment starts where the previous tempo has led. With 480 ticks a quarter, 500000
        // microseconds from tick 0 and 250000 from tick 960, the second segment starts at 1000000,
        // and tick 1440 falls at 1250000.
        const std::int64_t us =
            last.us + MidiTicksToUs(change.tick - last.tick, last.us_per_quarter, song_.division);
        if (us > kMaxMidiFileLengthUs)
            break; // beyond what can be played anyway; the length check below refuses it
        // Of several tempos at one tick the last in track order wins. This also lets a tempo at
        // tick 0 replace the default.
        if (change.tick == last.tick)
            segments.back().us_per_quarter = change.us_per_quarter;
        else
            segments.push_back({change.tick, us, change.us_per_quarter});
    }
    auto time_at = [&](std::uint64_t tick) {
        auto it = std::upper_bound(
            segments.begin(), segments.end(), tick,
            [](std::uint64_t t, const TempoSegment& segment) { return t < segment.tick; });
        // The search finds the first segment that begins after the tick, so the one before it
        // applies. It exists, as no tick is less than the first segment's 0.
        const TempoSegment& segment = *(it - 1);
        const std::int64_t offset =
            MidiTicksToUs(tick - segment.tick, segment.us_per_quarter, song_.division);
        return offset > std::numeric_limits<std::int64_t>::max() - segment.us
                   ? std::numeric_limits<std::int64_t>::max()
                   : segment.us + offset;
    };

    song_.length_us = time_at(end_tick_);
    if (song_.length_us > kMaxMidiFileLengthUs)
        return "the song lasts longer than 2^32 milliseconds";
    // Appended track after track: a stable sort keeps the tracks' order at equal times.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.tick < b.tick; });
    song_.events.reserve(pending_.size());
    for (const Pending& p : pending_) {
        MidiFileEvent event = p.event;
        event.time_us = time_at(p.tick);
        song_.events.push_back(event);
    }
    return {};
}

// Checks the header, reads as many track chunks as it declares, then times everything. pos never
// passes the end of the file, because each chunk's length is compared with the bytes left before
// it is added. Whatever follows the last declared track is not looked at.
std::string Parser::Run() {
    std::size_t pos = 0;
    if (std::string why = Header(pos); !why.empty())
        return why;
    int tracks = 0;
    while (tracks < song_.track_count) {
        if (bytes_.size() - pos < kChunkHeaderBytes)
            return "track " + std::to_string(tracks + 1) + " of " +
                   std::to_string(song_.track_count) + " is missing: the file ends at byte " +
                   std::to_string(bytes_.size());
        const std::uint8_t* chunk = bytes_.data() + pos;
        const std::uint32_t length = Be32(chunk + 4);
        const std::size_t left = bytes_.size() - pos - kChunkHeaderBytes;
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        if (length > left)
            return "chunk at byte " + std::to_string(pos) + " declares " + std::to_string(length) +
                   " bytes but " + std::to_string(left) + " are left: the file is cut short";
        const std::size_t begin = pos + kChunkHeaderBytes;
        if (id == "MTrk") {
            if (std::string why = Track(tracks, begin, begin + length); !why.empty())
                return why;
            // Only MTrk chunks count towards the declared number, so a skipped chunk does not take
            // a track's place.
            ++tracks;
        }
        // Chunks of other kinds are skipped, as the format asks of readers.
        pos = begin + length;
    }
    return Timing();
}

} // namespace

// With an SMPTE division the tempo plays no part: 0xE728 is 25 frames of 40 ticks, so a tick lasts
// 1000 microseconds. Otherwise 96 ticks at 500000 microseconds a quarter and a division of 480
// give 100000. Fractions are cut off, and an unusable division gives 0.
std::int64_t MidiTicksToUs(std::uint64_t ticks, std::uint32_t us_per_quarter,
                           std::uint16_t division) {
    // The product is formed before dividing, to keep precision, and can outgrow 64 bits; a result
    // too large for the return type becomes its maximum instead of wrapping.
    __int128 us = 0;
    if (division & 0x8000) {
        std::int64_t frames = 0;
        std::int64_t per_seconds = 0;
        const unsigned ticks_per_frame = division & 0xFF;
        if (!SmpteRate(division, frames, per_seconds) || ticks_per_frame == 0)
            return 0;
        us = static_cast<__int128>(ticks) * 1000000 * per_seconds / (frames * ticks_per_frame);
    } else {
        if (division == 0)
            return 0;
        us = static_cast<__int128>(ticks) * us_per_quarter / division;
    }
    return us > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                         : static_cast<std::int64_t>(us);
}

MidiFileResult ReadMidiFile(std::span<const std::uint8_t> bytes, MidiSong& song) {
    song = MidiSong{};
    if (bytes.size() > kMaxMidiFileBytes)
        return {MidiFileProblem::Invalid,
                "larger than " + std::to_string(kMaxMidiFileBytes) + " bytes"};
    Parser parser(bytes, song);
    if (std::string why = parser.Run(); !why.empty()) {
        // The parser writes into the song as it goes, so a late failure would otherwise leave
        // header fields and data of a refused file behind.
        song = MidiSong{};
        return {MidiFileProblem::Invalid, why};
    }
    return {};
}

MidiFileResult LoadMidiFile(const std::filesystem::path& path, MidiSong& song) {
    song = MidiSong{};
    std::error_code error;
    // A directory, or a path whose status cannot be determined, also ends here as NotFound.
    if (!std::filesystem::is_regular_file(path, error))
        return {MidiFileProblem::NotFound, "no such file"};
    const auto size = std::filesystem::file_size(path, error);
    // Tested before the size is used: on failure file_size returns the largest value, which would
    // be reported as a file that is too large.
    if (error)
        return {MidiFileProblem::Unreadable, "cannot be read"};
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxMidiFileBytes)
        return {MidiFileProblem::Invalid,
                "larger than " + std::to_string(kMaxMidiFileBytes) + " bytes"};
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A file that has become shorter since its size was taken fails the read. An empty file
    // passes, and ReadMidiFile then refuses it for its missing header.
    if (!in ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {MidiFileProblem::Unreadable, "cannot be read"};
    return ReadMidiFile(bytes, song);
}

} // namespace platform
