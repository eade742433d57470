// The recorder's Standard MIDI File writer, read back by the project's own MIDI file reader:
// the same events at the same times; and what no file can hold is refused with a reason.
#include "platform/windows/midifile.h"
#include "programs/midirecorder/recording.h"
#include "programs/midirecorder/smfwriter.h"

#include <gtest/gtest.h>

namespace {

using recorder::SmfEvent;
using recorder::SmfEventKind;

SmfEvent Channel(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
    SmfEvent e;
    e.tick = tick;
    e.bytes = std::move(bytes);
    return e;
}

TEST(SmfWriter, WritesTheHeaderTheDeltasAndTheVariableLengths) {
    recorder::SmfFile file;
    file.format = 0;
    file.division = 96;
    file.tracks.resize(1);
    file.tracks[0].events = {Channel(0, {0x90, 60, 100}), Channel(0x80, {0x80, 60, 0})};
    std::string error;
    const std::vector<std::uint8_t> bytes = recorder::WriteSmf(file, &error);
    const std::vector<std::uint8_t> expected = {
        'M',  'T',  'h',  'd', 0,   0, 0, 6, 0,  0,    0,    1,  0,
        96,   'M',  'T',  'r', 'k', 0, 0, 0, 13, 0x00, 0x90, 60, 100, // no delta
        0x81, 0x00, 0x80, 60,  0,                                     // 128 ticks: two bytes
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(bytes, expected) << error;
}

TEST(SmfWriter, RefusesWhatNoFileCanHold) {
    struct Row {
        const char* what;
        SmfEvent event;
    };
    SmfEvent bad_sysex;
    bad_sysex.kind = SmfEventKind::SysEx;
    bad_sysex.bytes = {0xF0, 0x41};
    const Row rows[] = {{"a status that is no channel status", Channel(0, {0xF8})},
                        {"a data byte above 127", Channel(0, {0x90, 0x80, 1})},
                        {"a program change with two data bytes", Channel(0, {0xC0, 1, 2})},
                        {"a SysEx without its F7", bad_sysex}};
    for (const Row& r : rows) {
        recorder::SmfFile file;
        file.tracks.resize(1);
        file.tracks[0].events = {r.event};
        std::string error;
        EXPECT_TRUE(recorder::WriteSmf(file, &error).empty()) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
    recorder::SmfFile backwards;
    backwards.tracks.resize(1);
    backwards.tracks[0].events = {Channel(10, {0x90, 1, 1}), Channel(5, {0x80, 1, 1})};
    std::string error;
    EXPECT_TRUE(recorder::WriteSmf(backwards, &error).empty());
    EXPECT_EQ(error, "events out of order in a track");
}

card::RingMessage Short(std::uint64_t ns, std::uint32_t message) {
    card::RingMessage m;
    m.stamp_ns = ns;
    m.short_message = message;
    return m;
}

card::RingMessage Long(std::uint64_t ns, std::vector<std::uint8_t> bytes) {
    card::RingMessage m;
    m.stamp_ns = ns;
    m.is_long = true;
    m.bytes = std::move(bytes);
    return m;
}

// A recording of every channel, a SysEx and times that fall between ticks comes back from the
// reader with every event within a millisecond of its time (in fact within half a tick).
TEST(Recording, ReadsBackAsTheSameEventsAtTheSameTimes) {
    const std::uint64_t t0 = 5'000'000'000;
    std::vector<card::RingMessage> messages;
    const std::vector<std::uint8_t> gs_reset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                                0x00, 0x7F, 0x00, 0x41, 0xF7};
    messages.push_back(Long(t0, gs_reset));
    for (int ch = 0; ch < 16; ++ch) {
        const std::uint64_t at = t0 + 1'000'000 + static_cast<std::uint64_t>(ch) * 123'457;
        messages.push_back(Short(at, static_cast<std::uint32_t>(0xC0 | ch) | 7u << 8));
        messages.push_back(
            Short(at + 700'001, static_cast<std::uint32_t>(0x90 | ch) | 60u << 8 | 100u << 16));
        messages.push_back(
            Short(at + 3'600'000'000ull, static_cast<std::uint32_t>(0x80 | ch) | 60u << 8));
    }
    messages.push_back(Short(t0 + 10, 0xF8)); // a clock: no file event holds it
    std::sort(messages.begin(), messages.end(),
              [](const auto& a, const auto& b) { return a.stamp_ns < b.stamp_ns; });
    const recorder::Recording recording = recorder::BuildRecording(messages);
    EXPECT_EQ(recording.kept, messages.size() - 1);
    EXPECT_EQ(recording.skipped, 1u);
    EXPECT_EQ(recording.file.tracks.size(), 17u); // the conductor, then a track a channel
    std::string error;
    const std::vector<std::uint8_t> bytes = recorder::WriteSmf(recording.file, &error);
    ASSERT_FALSE(bytes.empty()) << error;

    platform::MidiSong song;
    ASSERT_TRUE(platform::ReadMidiFile(bytes, song));
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.division, recorder::kRecordDivision);
    ASSERT_EQ(song.events.size(), recording.kept);
    // The reader orders events of one time by track: compare as sets of (message, time).
    std::vector<std::pair<std::uint32_t, std::int64_t>> wanted, got;
    for (const auto& m : messages)
        if (m.short_message != 0xF8)
            wanted.emplace_back(m.is_long ? 0xF0u : m.short_message,
                                static_cast<std::int64_t>((m.stamp_ns - t0) / 1000));
    for (const auto& e : song.events) {
        if (e.long_size) {
            const std::vector<std::uint8_t> sysex(song.long_data.begin() + e.message,
                                                  song.long_data.begin() + e.message + e.long_size);
            EXPECT_EQ(sysex, gs_reset);
        }
        got.emplace_back(e.long_size ? 0xF0u : e.message, e.time_us);
    }
    std::sort(wanted.begin(), wanted.end());
    std::sort(got.begin(), got.end());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(got[i].first, wanted[i].first);
        EXPECT_NEAR(static_cast<double>(got[i].second), static_cast<double>(wanted[i].second),
                    140.0)
            << "event " << i; // half a tick of 260 us, and the reader's rounding down
    }
}

TEST(Recording, NothingRecordedIsAFileWithItsConductorTrackAlone) {
    const recorder::Recording recording = recorder::BuildRecording({});
    std::string error;
    const std::vector<std::uint8_t> bytes = recorder::WriteSmf(recording.file, &error);
    platform::MidiSong song;
    ASSERT_TRUE(platform::ReadMidiFile(bytes, song));
    EXPECT_EQ(song.track_count, 1);
    EXPECT_TRUE(song.events.empty());
}

} // namespace
