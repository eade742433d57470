// The card seen and recorded while midiplay plays a song into the card's synth, as a user runs
// them: the view's snapshot (its reader of the card's records, in this process) follows the
// song's channels and keys, and `awe32ctl record` writes the song's events at their times.
#include "card/monotonicclock.h"
#include "platform/windows/midifile.h"
#include "programs/midirecorder/smfwriter.h"
#include "tests/support/testwindir.h"
#include "view/cardreader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::RunProgram;
namespace fs = std::filesystem;

namespace {

const fs::path kMidiplay = testsupport::BinDir() / "midiplay";
const fs::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";

recorder::SmfEvent Ev(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
    recorder::SmfEvent e;
    e.tick = tick;
    e.bytes = std::move(bytes);
    if (e.bytes.front() == 0xF0)
        e.kind = recorder::SmfEventKind::SysEx;
    return e;
}

// 480 ticks a quarter at 120 beats a minute (a tick is 1.04 ms): a GS reset, then on four
// channels (the drums among them) a program, controllers, bend and notes of 300 ms, 300 ms
// apart, the channels' notes overlapping.
std::string Song(const fs::path& folder) {
    recorder::SmfFile file;
    file.format = 0;
    file.division = 480;
    file.tracks.resize(1);
    auto& events = file.tracks[0].events;
    events.push_back(Ev(0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
    const int channels[] = {0, 3, 9, 12};
    for (int i = 0; i < 4; ++i) {
        const auto ch = static_cast<std::uint8_t>(channels[i]);
        events.push_back(Ev(10, {static_cast<std::uint8_t>(0xB0 | ch), 0, 8}));
        events.push_back(
            Ev(10, {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(4 + i)}));
        events.push_back(
            Ev(10, {static_cast<std::uint8_t>(0xB0 | ch), 7, static_cast<std::uint8_t>(60 + i)}));
        events.push_back(
            Ev(10, {static_cast<std::uint8_t>(0xB0 | ch), 10, static_cast<std::uint8_t>(20 * i)}));
        events.push_back(
            Ev(10, {static_cast<std::uint8_t>(0xB0 | ch), 91, static_cast<std::uint8_t>(10 + i)}));
        events.push_back(
            Ev(10, {static_cast<std::uint8_t>(0xE0 | ch), 0, static_cast<std::uint8_t>(0x30 + i)}));
    }
    std::vector<recorder::SmfEvent> notes;
    for (int n = 0; n < 6; ++n)
        for (int i = 0; i < 4; ++i) {
            const auto ch = static_cast<std::uint8_t>(channels[i]);
            const std::uint32_t on =
                100 + static_cast<std::uint32_t>(n) * 576 + static_cast<std::uint32_t>(i) * 72;
            const auto key = static_cast<std::uint8_t>(48 + n * 2 + i);
            notes.push_back(Ev(on, {static_cast<std::uint8_t>(0x90 | ch), key, 100}));
            notes.push_back(Ev(on + 288, {static_cast<std::uint8_t>(0x80 | ch), key, 64}));
        }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    events.insert(events.end(), notes.begin(), notes.end());
    std::string error;
    const std::vector<std::uint8_t> bytes = recorder::WriteSmf(file, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    const fs::path path = folder / "song.mid";
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
}

class ViewE2E : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    std::string song;
    platform::MidiSong events;
    void SetUp() override {
        // The engine runs, but silent: no sound device is needed.
        testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Engine]\nOutput=none\n");
        song = Song(windir.path());
        ASSERT_TRUE(platform::LoadMidiFile(song, events));
    }
    void TearDown() override { RunProgram(kAwe32ctl, {"engine", "stop"}); }
};

view::ChannelState WithoutStamps(view::ChannelState state) {
    state.last_note_ns = 0;
    return state;
}

TEST_F(ViewE2E, TheSnapshotFollowsTheChannelsAndKeysOfASongPlayedByMidiplay) {
    view::CardReader reader;
    ASSERT_EQ(reader.error(), "");
    std::atomic<bool> done{false};
    int played = -1;
    std::thread player([&] {
        played = RunProgram(kMidiplay, {"-d", "Sound Blaster AWE32 MIDI Synth", song});
        done = true;
    });
    // Every key the song holds is seen held at a refresh (its notes last 300 ms).
    std::array<std::bitset<128>, 16> seen{};
    while (!done) {
        const view::CardSnapshot& s = reader.Refresh(card::MonotonicNowNs());
        for (std::size_t ch = 0; ch < 16; ++ch)
            seen[ch] |= s.channels[ch].held;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    player.join();
    ASSERT_EQ(played, 0);
    const view::CardSnapshot& s = reader.Refresh(card::MonotonicNowNs());

    view::ChannelModel model; // the song's own events, in order
    std::array<std::bitset<128>, 16> held_by_song{};
    for (const auto& e : events.events) {
        if (e.long_size)
            model.ApplyLong(events.long_data.data() + e.message, e.long_size);
        else
            model.ApplyShort(e.message, 0);
        if (!e.long_size && (e.message & 0xF0) == 0x90)
            held_by_song[e.message & 0x0F].set((e.message >> 8) & 0x7F);
    }
    for (int ch = 0; ch < 16; ++ch) {
        SCOPED_TRACE(ch + 1);
        EXPECT_EQ(WithoutStamps(s.channels[static_cast<std::size_t>(ch)]),
                  WithoutStamps(model.channel(ch)));
        EXPECT_EQ(seen[static_cast<std::size_t>(ch)], held_by_song[static_cast<std::size_t>(ch)]);
    }
    EXPECT_EQ(s.names[3], "Electric Piano 2"); // bank 8 under General MIDI plays bank 0
    EXPECT_EQ(s.names[9], "Standard Kit");
    EXPECT_EQ(s.view_lost, 0u);
}

TEST_F(ViewE2E, AwectlRecordWritesTheSongsEventsAtTheirTimes) {
    const std::string take = windir.file("take.mid").string();
    std::string out, err;
    ASSERT_EQ(RunProgram(kAwe32ctl, {"record", "start", take}, &out, &err), 0) << err;
    ASSERT_EQ(RunProgram(kAwe32ctl, {"record", "status"}, &out), 0);
    EXPECT_NE(out.find("\"state\": \"recording\""), std::string::npos) << out;
    EXPECT_NE(out.find(take), std::string::npos) << out;
    // A second start is refused while one records.
    EXPECT_NE(RunProgram(kAwe32ctl, {"record", "start", take + "2"}, &out, &err), 0);
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", "Sound Blaster AWE32 MIDI Synth", song}), 0);
    ASSERT_EQ(RunProgram(kAwe32ctl, {"record", "stop"}, &out, &err), 0) << err;
    EXPECT_EQ(out.rfind("wrote ", 0), 0u) << out;

    platform::MidiSong recorded;
    ASSERT_TRUE(platform::LoadMidiFile(take, recorded));
    EXPECT_EQ(recorded.format, 1);
    // midiplay ends every channel's notes at the end: the song's events come first.
    ASSERT_GE(recorded.events.size(), events.events.size());
    // By channel, in order: the same messages, each at the song's time from the first one
    // (within what the sequencer's own timing allows).
    auto by_channel = [](const platform::MidiSong& m, std::size_t count) {
        std::vector<std::pair<std::uint32_t, std::int64_t>> out;
        const std::int64_t origin = m.events.empty() ? 0 : m.events.front().time_us;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& e = m.events[i];
            out.emplace_back(e.long_size ? 0xF0 : e.message, e.time_us - origin);
        }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return (a.first & 0x0F) < (b.first & 0x0F) ||
                   ((a.first & 0x0F) == (b.first & 0x0F) && a.second < b.second);
        });
        return out;
    };
    const auto want = by_channel(events, events.events.size());
    const auto got = by_channel(recorded, events.events.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << i;
        EXPECT_NEAR(static_cast<double>(got[i].second), static_cast<double>(want[i].second), 5000.0)
            << i;
    }
    ASSERT_EQ(RunProgram(kAwe32ctl, {"record", "status"}, &out), 0);
    EXPECT_NE(out.find("\"state\": \"idle\""), std::string::npos) << out;
    EXPECT_NE(RunProgram(kAwe32ctl, {"record", "stop"}, &out, &err), 0); // none records now
}

} // namespace
