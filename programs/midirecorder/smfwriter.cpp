/*
 * Serialises a file description into the bytes of a Standard MIDI File. WriteSmf builds every
 * track in a scratch buffer, because a chunk's length must stand before its contents, then appends
 * it to the output. Each event becomes a delta time followed by what AppendEvent encodes. Any
 * failed check abandons the whole output and returns an empty vector.
 */
#include "programs/midirecorder/smfwriter.h"

namespace recorder {

namespace {

constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;

void AppendBe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // Highest byte first: 500000 in three bytes is 07 A1 20. The shift is signed so that the loop
    // can end below zero.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Data bytes a channel status takes.
int ChannelDataBytes(std::uint8_t status) {
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

bool ValidChannelMessage(const std::vector<std::uint8_t>& b) {
    if (b.empty() || b[0] < 0x80 || b[0] >= 0xF0 ||
        b.size() != static_cast<std::size_t>(1 + ChannelDataBytes(b[0])))
        return false;
    for (std::size_t i = 1; i < b.size(); ++i)
        if (b[i] > 0x7F)
            return false;
    return true;
}

bool AppendEvent(std::vector<std::uint8_t>& track, const SmfEvent& e, std::string* error) {
    switch (e.kind) {
    case SmfEventKind::Channel:
        if (!ValidChannelMessage(e.bytes)) {
            *error = "a channel message that is not one";
            return false;
        }
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        return true;
    case SmfEventKind::SysEx:
        if (e.bytes.size() < 2 || e.bytes.front() != 0xF0 || e.bytes.back() != 0xF7 ||
            e.bytes.size() - 1 > kMaxVariableLength) {
            *error = "a system-exclusive message that does not run from F0 to F7";
            return false;
        }
        // F0, the length of what follows it, then the rest with its F7.
        track.push_back(0xF0);
        // The length leaves out the leading F0 but counts the F7: F0 7E 7F 09 01 F7 becomes F0 05
        // 7E 7F 09 01 F7.
        AppendVariableLength(track, static_cast<std::uint32_t>(e.bytes.size() - 1));
        track.insert(track.end(), e.bytes.begin() + 1, e.bytes.end());
        return true;
    case SmfEventKind::Meta:
        if (e.meta_type > 0x7F || e.bytes.size() > kMaxVariableLength) {
            *error = "a meta event that is not one";
            return false;
        }
        track.push_back(0xFF);
        track.push_back(e.meta_type);
        AppendVariableLength(track, static_cast<std::uint32_t>(e.bytes.size()));
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        return true;
    }
    return false;
}

} // namespace

void AppendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
        // Groups of seven bits come out lowest first and are written in reverse, with the top bit
        // set on all but the last: 1920 gives 00 and 0F, written as 8F 00. Zero still yields one
        // byte. The loop stops at four groups, dropping higher bits, so the callers here check the
        // limit beforehand.
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> TempoBytes(std::uint32_t us_per_quarter) {
    std::vector<std::uint8_t> bytes;
    AppendBe(bytes, us_per_quarter & 0xFFFFFF, 3);
    return bytes;
}

std::vector<std::uint8_t> WriteSmf(const SmfFile& file, std::string* error) {
    std::string ignored;
    // Lets the code below report a reason without testing for a null `error`.
    std::string& why = error ? *error : ignored;
    if (file.tracks.size() > 0xFFFF || file.division == 0 || (file.division & 0x8000) ||
        (file.format == 0 && file.tracks.size() != 1) || file.format > 2) {
        why = "a header no file can have";
        return {};
    }
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    AppendBe(out, file.format, 2);
    AppendBe(out, static_cast<std::uint32_t>(file.tracks.size()), 2);
    AppendBe(out, file.division, 2);
    std::vector<std::uint8_t> body;
    for (const SmfTrack& track : file.tracks) {
        body.clear();
        std::uint32_t at = 0;
        for (const SmfEvent& e : track.events) {
            // The order test comes first because the unsigned subtraction would wrap on an earlier
            // tick. Equal ticks pass, with a delta of 0.
            if (e.tick < at || e.tick - at > kMaxVariableLength) {
                why = "events out of order in a track";
                return {};
            }
            AppendVariableLength(body, e.tick - at);
            at = e.tick;
            if (!AppendEvent(body, e, &why))
                return {};
        }
        // The leading 0 is the delta, so the track ends at its last event's tick. These four bytes
        // count in the chunk length.
        for (std::uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) // end of track
            body.push_back(b);
        if (body.size() > kMaxVariableLength) {
            why = "a track too long for a file";
            return {};
        }
        for (std::uint8_t b : {'M', 'T', 'r', 'k'})
            out.push_back(b);
        AppendBe(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    // Removes text left in the caller's string by an earlier failure.
    why.clear();
    return out;
}

} // namespace recorder
