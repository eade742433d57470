/*
 * Turns the ring's messages into an in-memory MIDI file that WriteSmf can serialise. One pass
 * converts each stamp to a tick and sorts the message by type: system-exclusive goes to the
 * conductor track, channel messages to one of sixteen buckets, and the rest is only counted. A
 * second pass names the buckets that hold something and moves them into the file. Ticks never fall
 * during the first pass, so each track keeps the order the writer demands.
 */
#include "programs/midirecorder/recording.h"

#include <array>
#include <string>

namespace recorder {

namespace {

SmfEvent Meta(std::uint8_t type, std::vector<std::uint8_t> bytes) {
    SmfEvent e;
    e.kind = SmfEventKind::Meta;
    e.meta_type = type;
    e.bytes = std::move(bytes);
    return e;
}

SmfEvent TrackName(const std::string& name) {
    return Meta(kMetaTrackName, std::vector<std::uint8_t>(name.begin(), name.end()));
}

// A channel message's bytes from the packed short message; empty when it is none.
std::vector<std::uint8_t> ChannelBytes(std::uint32_t message) {
    // The status sits in the lowest byte with the data above it: 0x00643C90 gives 90 3C 64.
    const auto status = static_cast<std::uint8_t>(message & 0xFF);
    if (status < 0x80 || status >= 0xF0)
        return {};
    const auto data1 = static_cast<std::uint8_t>((message >> 8) & 0x7F);
    const auto data2 = static_cast<std::uint8_t>((message >> 16) & 0x7F);
    const int kind = status >> 4;
    if (kind == 0xC || kind == 0xD)
        return {status, data1};
    return {status, data1, data2};
}

bool IsSysEx(const std::vector<std::uint8_t>& b) {
    return b.size() >= 2 && b.front() == 0xF0 && b.back() == 0xF7;
}

} // namespace

std::uint64_t TicksOf(std::uint64_t ns) {
    constexpr std::uint64_t kNsPerQuarter = kRecordTempoUsPerQuarter * 1000ull;
    // Adding half the divisor first makes the division round: 1 ms gives 2,170,000,000 /
    // 500,000,000, so tick 4 rather than 3.
    return (ns * kRecordDivision + kNsPerQuarter / 2) / kNsPerQuarter;
}

std::size_t RecordedBytes(const card::RingMessage& message) {
    // Eight covers the worst case: four bytes of delta time plus four of SysEx length, or four
    // plus a three-byte short message.
    return message.is_long ? message.bytes.size() + 8 : 8;
}

Recording BuildRecording(const std::vector<card::RingMessage>& messages) {
    Recording recording;
    SmfTrack conductor;
    conductor.events.push_back(TrackName("AWE32 card"));
    conductor.events.push_back(Meta(kMetaTempo, TempoBytes(kRecordTempoUsPerQuarter)));
    // 4/4, a click a quarter, eight 32nds a quarter.
    conductor.events.push_back(Meta(kMetaTimeSignature, {4, 2, 24, 8}));
    std::array<SmfTrack, 16> channels;

    const std::uint64_t origin = messages.empty() ? 0 : messages.front().stamp_ns;
    std::uint64_t last = origin;
    for (const card::RingMessage& m : messages) {
        // Even a message skipped below moves this forward, and the first stamp stays the origin if
        // its message is skipped.
        last = m.stamp_ns > last ? m.stamp_ns : last;
        const std::uint64_t ticks = TicksOf(last - origin);
        if (ticks > 0x7FFFFFFF) {
            ++recording.skipped; // beyond what a file's times reach
            continue;
        }
        SmfEvent e;
        e.tick = static_cast<std::uint32_t>(ticks);
        if (m.is_long) {
            if (!IsSysEx(m.bytes)) {
                ++recording.skipped;
                continue;
            }
            e.kind = SmfEventKind::SysEx;
            e.bytes = m.bytes;
            conductor.events.push_back(std::move(e));
        } else {
            e.bytes = ChannelBytes(m.short_message);
            if (e.bytes.empty()) {
                ++recording.skipped;
                continue;
            }
            // The low nibble picks the bucket: status 0x93 goes to index 3, later named Channel 4.
            channels[e.bytes[0] & 0x0F].events.push_back(std::move(e));
        }
        ++recording.kept;
    }
    recording.file.format = 1;
    recording.file.division = kRecordDivision;
    recording.file.tracks.push_back(std::move(conductor));
    for (std::size_t ch = 0; ch < channels.size(); ++ch) {
        if (channels[ch].events.empty())
            continue;
        SmfTrack track;
        track.events.reserve(channels[ch].events.size() + 1);
        track.events.push_back(TrackName("Channel " + std::to_string(ch + 1)));
        for (SmfEvent& e : channels[ch].events)
            track.events.push_back(std::move(e));
        recording.file.tracks.push_back(std::move(track));
    }
    return recording;
}

} // namespace recorder
