// The standard MIDI file reader on files built in memory: what it sends and when, and how it
// refuses a damaged file.
#include "platform/windows/midifile.h"

#include "tests/support/smfbytes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace smftest;
using platform::MidiFileEvent;
using platform::MidiFileProblem;
using platform::MidiSong;
using platform::ReadMidiFile;

namespace {

// One message as the tests compare it. Both short and long messages are reduced to this form, so a
// single expected list can mix them. The defaulted equality compares time and text together, so a
// right message at the wrong time fails as well.
struct Sent {
    std::int64_t time_us;
    std::string bytes; // upper-case hex, as the monitor logs them
    bool operator==(const Sent&) const = default;
};

// gtest finds this operator when a comparison fails and prints the time and the bytes instead of a
// raw memory dump.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.time_us << " " << sent.bytes;
}

// Two digits a byte, high half first, with a space between bytes but none at either end: 0x90 0x3C
// gives "90 3C". The expected strings must follow this spacing exactly, because they are compared
// as text.
std::string Hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (!text.empty())
            text += ' ';
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 0xF];
    }
    return text;
}

// Turns the song's events into comparable text, in the order the reader stored them. Nothing is
// sorted here, so the comparisons also check the order of events that share a time.
std::vector<Sent> Events(const MidiSong& song) {
    std::vector<Sent> sent;
    for (const MidiFileEvent& e : song.events) {
        // A size above zero marks a long message: its message field is then an offset into
        // long_data, not packed bytes. With a size of zero the same field holds the message
        // itself.
        if (e.long_size > 0) {
            sent.push_back({e.time_us, Hex(song.long_data.data() + e.message, e.long_size)});
        } else {
            // A short message is packed with its status in the lowest byte and the data bytes
            // above it, so 90 3C 64 is held as 0x643C90.
            const std::uint8_t status = e.message & 0xFF;
            const std::uint8_t bytes[3] = {status, static_cast<std::uint8_t>(e.message >> 8),
                                           static_cast<std::uint8_t>(e.message >> 16)};
            // Program change (Cn) and channel pressure (Dn) carry a single data byte. Without this
            // test C0 05 would be printed with a third byte that is no part of the message.
            const bool one_data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
            sent.push_back({e.time_us, Hex(bytes, one_data ? 2 : 3)});
        }
    }
    return sent;
}

// Reads a file that is expected to be good. The check is not fatal, so after a refusal the song is
// still returned and the caller's own comparisons run too; the reason is printed with the failure.
MidiSong Read(const std::string& file) {
    MidiSong song;
    const auto result = ReadMidiFile(Span(file), song);
    EXPECT_TRUE(result) << result.reason;
    return song;
}

// The delta 0x60 is 96 ticks, one whole quarter at this division, so the note off falls at 96 *
// 500000 / 96 = 500000 us. The program change and the note on share time 0 and must keep their
// order in the file.
TEST(MidiFile, FormatZeroAtTheDefaultTempoPlaysQuarterNotesEveryHalfSecond) {
    // 96 ticks a quarter, 120 beats a minute until told otherwise.
    const MidiSong song = Read(
        Smf(0, 96,
            {B({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40}) + kEndOfTrack}));
    EXPECT_EQ(Events(song),
              (std::vector<Sent>{{0, "C0 05"}, {0, "90 3C 64"}, {500000, "80 3C 40"}}));
    EXPECT_EQ(song.length_us, 500000);
}

// The status 91 stands once, and the three events after it begin straight with a data byte below
// 0x80. The reader must put 91 back in front of each, and a note on with velocity 0 stays a note
// on: it is not rewritten as 81.
TEST(MidiFile, RunningStatusRepeatsTheLastChannelStatus) {
    const MidiSong song = Read(
        Smf(0, 96,
            {B({0x00, 0x91, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x60, 0x3C, 0x00, 0x00, 0x40, 0x00}) +
             kEndOfTrack}));
    EXPECT_EQ(Events(song),
              (std::vector<Sent>{
                  {0, "91 3C 64"}, {0, "91 40 64"}, {500000, "91 3C 00"}, {500000, "91 40 00"}}));
}

// The reader keeps the last channel status across events that are not channel messages. A reader
// that dropped it there would refuse these files with a data byte lacking its status. The table of
// damaged files holds the other side of the rule: a system exclusive event does not itself supply
// a status.
TEST(MidiFile, RunningStatusGoesOnAfterMetaAndSystemExclusiveEvents) {
    struct Between {
        const char* name;
        std::string events;
        std::vector<Sent> sent; // what they send themselves
        // Differs only for the tempo case: the 96 ticks after the change last 250000 us instead of
        // 500000.
        std::int64_t note_off_us;
    };
    const std::vector<Between> cases{
        {"text", B({0x00, 0xFF, 0x01, 0x02, 'h', 'i'}), {}, 500000},
        {"tempo", Tempo(0, 250000), {}, 250000},
        {"sysex", B({0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7}), {{0, "F0 7E 09 F7"}}, 500000},
        {"escape", B({0x00, 0xF7, 0x01, 0xFA}), {{0, "FA"}}, 500000},
        {"both", B({0x00, 0xF0, 0x01, 0xF7, 0x00, 0xFF, 0x06, 0x01, 'A'}), {{0, "F0 F7"}}, 500000},
    };
    for (const Between& c : cases) {
        SCOPED_TRACE(c.name);
        // A note, what stands between, then the note ends a quarter later on running status.
        const MidiSong song = Read(Smf(
            0, 96, {B({0x00, 0x92, 0x3C, 0x64}) + c.events + B({0x60, 0x3C, 0x00}) + kEndOfTrack}));
        // The order is the note on, then whatever the event between sends, then the note off. The
        // first two share time 0, so only their order in the file separates them.
        std::vector<Sent> expected{{0, "92 3C 64"}};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back({c.note_off_us, "92 3C 00"});
        EXPECT_EQ(Events(song), expected);
    }
}

// Each stretch of ticks is timed with the tempo in force during it, and the stretches are added:
// 500000 + 250000 + 250000 = 1000000 us. Applying the last tempo to the whole file would put the
// second note at 250000 instead of 500000.
TEST(MidiFile, TempoChangesTimeEverythingAfterThem) {
    // A quarter at 120 bpm, then a quarter at 240 bpm, then the end a quarter later.
    const MidiSong song = Read(
        Smf(0, 96,
            {Tempo(0, 500000) + B({0x00, 0x90, 0x3C, 0x64}) + Tempo(0x60, 250000) +
             B({0x00, 0x90, 0x3E, 0x64, 0x60, 0x90, 0x40, 0x64}) + B({0x60, 0xFF, 0x2F, 0x00})}));
    EXPECT_EQ(Events(song),
              (std::vector<Sent>{{0, "90 3C 64"}, {500000, "90 3E 64"}, {750000, "90 40 64"}}));
    EXPECT_EQ(song.length_us, 1000000);
}

// The tempo stands in the first track alone but must time the other two: 0x30 is 48 ticks, half a
// quarter, and at 1000000 us a quarter that is 500000 us. Where ticks are equal the earlier track
// goes first, so the melody's 90 precedes the bass's 91 at both times.
TEST(MidiFile, FormatOneMergesTracksUnderTheFirstTracksTempoInTrackOrder) {
    const std::string conductor = Tempo(0, 1000000) + B({0x60, 0xFF, 0x2F, 0x00});
    const std::string melody = B({0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00}) + kEndOfTrack;
    const std::string bass = B({0x00, 0x91, 0x24, 0x64, 0x30, 0x81, 0x24, 0x00}) + kEndOfTrack;
    const MidiSong song = Read(Smf(1, 96, {conductor, melody, bass}));
    // The tempo track counts as a track although it sends nothing.
    EXPECT_EQ(song.track_count, 3);
    EXPECT_EQ(Events(song),
              (std::vector<Sent>{
                  {0, "90 3C 64"}, {0, "91 24 64"}, {500000, "80 3C 00"}, {500000, "81 24 00"}}));
    // The longest track (the conductor's) sets the length.
    EXPECT_EQ(song.length_us, 1000000);
}

// The length in the file does not count the opening F0, so the reader puts F0 back before the five
// bytes of the first message. A packet introduced by F7 is sent without that F7: the second half
// goes out as 4C F7. Packets are not joined, since each has its own time, here 500000 and 1000000
// us.
TEST(MidiFile, SystemExclusiveEventsBecomeLongMessagesPacketByPacket) {
    const MidiSong song = Read(
        Smf(0, 96,
            {// A whole message.
             B({0x00, 0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0xF7}) +
             // A message in two packets: F0 opens it, an F7 packet ends it.
             B({0x60, 0xF0, 0x02, 0x43, 0x10, 0x60, 0xF7, 0x02, 0x4C, 0xF7}) +
             // An escape: the bytes are sent as they are.
             B({0x00, 0xF7, 0x01, 0xFA}) +
             // An empty escape sends nothing; meta events send nothing either.
             B({0x00, 0xF7, 0x00, 0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'}) + kEndOfTrack}));
    EXPECT_EQ(
        Events(song),
        (std::vector<Sent>{
            {0, "F0 41 10 42 12 F7"}, {500000, "F0 43 10"}, {1000000, "4C F7"}, {1000000, "FA"}}));
}

// In the first file a second note follows the end event inside the same chunk and must be dropped.
// In the second the chunk simply stops after the note off, which is accepted, and the last event
// at 96 ticks then sets the length.
TEST(MidiFile, NothingAfterTheEndOfTrackEventIsPlayedAndTheEndMayBeMissing) {
    const MidiSong ended =
        Read(Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x64}) + kEndOfTrack + B({0x00, 0x90, 0x3E, 0x64})}));
    EXPECT_EQ(Events(ended), (std::vector<Sent>{{0, "90 3C 64"}}));
    const MidiSong unended =
        Read(Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00})}));
    EXPECT_EQ(unended.length_us, 500000);
}

TEST(MidiFile, ChunksOfUnknownKindsAndALongerHeaderAreSkipped) {
    // The header body is eight bytes instead of the usual six. The reader must move on by the
    // stated size; starting the next chunk after six bytes would misread the two extra ones as
    // part of its name.
    std::string file = Chunk("MThd", Be16(0) + Be16(1) + Be16(96) + B({0x00, 0x00}));
    // An unknown chunk before the track is passed over by its size and does not count towards the
    // one track the header announces.
    file += Chunk("XFIH", "vendor data");
    file += Chunk("MTrk", B({0x00, 0x90, 0x3C, 0x64}) + kEndOfTrack);
    EXPECT_EQ(Events(Read(file)), (std::vector<Sent>{{0, "90 3C 64"}}));
}

// The division's high byte E7 is -25 as a signed byte, the frame rate negated, and its low byte
// 0x28 is 40 ticks a frame. The delta 81 70 is 1 * 128 + 112 = 240 ticks, so the note falls at 240
// ms. Were the tempo event obeyed, this time would change.
TEST(MidiFile, SmpteDivisionCountsTicksInFramesAndIgnoresTheTempo) {
    // 25 frames a second, 40 ticks a frame: a tick is a millisecond.
    const MidiSong song =
        Read(Smf(0, 0xE728, {Tempo(0, 250000) + B({0x81, 0x70, 0x90, 0x3C, 0x64}) + kEndOfTrack}));
    EXPECT_EQ(Events(song), (std::vector<Sent>{{240000, "90 3C 64"}}));
}

// The tempo is in microseconds a quarter and matters only where the division counts ticks a
// quarter. The frame-based rows give it as 0, which shows that it is neither used nor divided by.
struct TickCase {
    std::uint64_t ticks;
    std::uint32_t tempo;
    std::uint16_t division;
    std::int64_t us;
};

// Fractions are cut off, not rounded: 500000 / 96 is 5208.33 and 1000000 / 24 is 41666.67, giving
// 5208 and 41666. The drop-frame rate is 30000 / 1001 frames a second, hence 33366 and not the
// 34482 that a plain 29 would give. The last row's product does not fit 64 bits, and the result
// stops at the largest time instead of wrapping round to a small or negative one.
TEST(MidiFile, TicksToMicroseconds) {
    const TickCase cases[] = {
        {96, 500000, 96, 500000},
        {1, 500000, 96, 5208}, // rounded down
        {0, 500000, 96, 0},
        {480, 600000, 480, 600000},
        {30, 0, 0xE728, 30000}, // 25 fps x 40
        {1, 0, 0xE301, 33366},  // 29.97 fps (drop frame), one tick a frame
        {3, 0, 0xE250, 1250},   // 30 fps x 80
        {1, 0, 0xE801, 41666},  // 24 fps
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFF, 1, std::numeric_limits<std::int64_t>::max()},
    };
    for (const TickCase& c : cases)
        EXPECT_EQ(platform::MidiTicksToUs(c.ticks, c.tempo, c.division), c.us)
            << c.ticks << " ticks at " << c.tempo << ", division " << c.division;
}

// One damaged file and a part of the message it must be refused with. A part is enough, so the
// wording around it may change without touching the table.
struct Damaged {
    // Becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters and digits, without spaces.
    const char* name;
    std::string file;
    const char* reason;
};

class DamagedMidiFile : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedMidiFile, IsRefusedWithItsReasonAndLeavesNoEvents) {
    MidiSong song;
    // An event left from an earlier song. Without it the check for an empty list would pass even
    // if a refusal left the song untouched.
    song.events.push_back({1, 0x90, 0});
    const auto result = ReadMidiFile(Span(GetParam().file), song);
    EXPECT_EQ(result.problem, MidiFileProblem::Invalid);
    EXPECT_NE(result.reason.find(GetParam().reason), std::string::npos) << result.reason;
    // The reason has to stay on one line.
    EXPECT_EQ(result.reason.find('\n'), std::string::npos);
    EXPECT_TRUE(song.events.empty());
    // Some of the files hold a complete system exclusive message before the damage; its bytes must
    // not stay behind either.
    EXPECT_TRUE(song.long_data.empty());
}

// A whole note on in four bytes. Its length enters the byte positions expected below, so changing
// it moves them.
const std::string kNote = B({0x00, 0x90, 0x3C, 0x64});

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedMidiFile,
    ::testing::Values(
        Damaged{"Empty", "", "no MThd header"},
        Damaged{"RiffFile", Chunk("RIFF", "RMIDdata"), "no MThd header"},
        Damaged{"HeaderCutShort", B({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}), "cut short"},
        Damaged{"HeaderTooSmall", Chunk("MThd", Be16(0) + Be16(1)) + B({0, 96}), "6 expected"},
        Damaged{"HeaderPastTheEnd", B({'M', 'T', 'h', 'd', 0, 0, 1, 0, 0, 0, 0, 1, 0, 96}),
                "runs past the end of the file"},
        Damaged{"FormatTwo", Smf(2, 96, {kEndOfTrack}), "format 2"},
        Damaged{"FormatThree", Smf(3, 96, {kEndOfTrack}), "unknown format 3"},
        Damaged{"FormatZeroWithTwoTracks", Smf(0, 96, {kEndOfTrack, kEndOfTrack}),
                "format 0 with 2 tracks"},
        Damaged{"NoTrack", Header(1, 0, 96), "no track"},
        Damaged{"DivisionZero", Smf(0, 0, {kEndOfTrack}), "division of 0"},
        Damaged{"UnknownFrameRate", Smf(0, 0xE928, {kEndOfTrack}), "frame rate 23"},
        Damaged{"NoTicksAFrame", Smf(0, 0xE700, {kEndOfTrack}), "0 ticks a frame"},
        Damaged{"TrackMissing", Header(1, 2, 96) + Chunk("MTrk", kEndOfTrack),
                "track 2 of 2 is missing"},
        Damaged{"TrackCutShort", Header(0, 1, 96) + "MTrk" + Be32(100) + kNote + kEndOfTrack,
                "cut short"},
        Damaged{"DataWithoutStatus", Smf(0, 96, {B({0x00, 0x3C, 0x64}) + kEndOfTrack}),
                "without a status byte"},
        Damaged{"RunningStatusAfterSysExWithoutAChannelMessage",
                Smf(0, 96, {B({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x64}) + kEndOfTrack}),
                "without a status byte"},
        Damaged{"RunningStatusFromTheTrackBefore",
                Smf(1, 96, {kNote + kEndOfTrack, B({0x00, 0x3C, 0x00}) + kEndOfTrack}),
                "track 2, byte 39: data byte 3C without a status byte"},
        Damaged{"DeltaOfFiveBytes",
                Smf(0, 96, {B({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64}) + kEndOfTrack}),
                "longer than four bytes"},
        Damaged{"DeltaCutShort", Smf(0, 96, {kNote + B({0x81})}), "runs past the end"},
        Damaged{"DeltaWithoutEvent", Smf(0, 96, {kNote + B({0x10})}), "without an event"},
        Damaged{"ChannelMessageCutShort", Smf(0, 96, {B({0x00, 0x90, 0x3C})}),
                "runs past the end of its track"},
        Damaged{"StatusInsideAMessage", Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x90}) + kEndOfTrack}),
                "followed by byte 90"},
        Damaged{"SysExPastItsTrack", Smf(0, 96, {B({0x00, 0xF0, 0x81, 0x48, 0x41}) + kEndOfTrack}),
                "200 bytes runs past the end of its track"},
        Damaged{"SysExLengthCutShort", Smf(0, 96, {B({0x00, 0xF0, 0x81})}), "runs past the end"},
        Damaged{"MetaPastItsTrack", Smf(0, 96, {B({0x00, 0xFF, 0x01, 0x7F, 'a'})}),
                "127 bytes runs past the end"},
        Damaged{"MetaWithoutType", Smf(0, 96, {B({0x00, 0xFF})}), "without its type"},
        Damaged{"TempoOfTwoBytes",
                Smf(0, 96, {B({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) + kEndOfTrack}),
                "tempo event of 2 bytes"},
        Damaged{"TempoZero", Smf(0, 96, {Tempo(0, 0) + kEndOfTrack}), "tempo of 0"},
        Damaged{"SystemCommonInATrack", Smf(0, 96, {B({0x00, 0xF2, 0x00, 0x00}) + kEndOfTrack}),
                "status byte F2 cannot stand in a track"},
        Damaged{"LongerThanMillisecondsCanCount",
                Smf(0, 1, {Tempo(0, 0xFFFFFF) + B({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})}),
                "longer than 2^32 milliseconds"},
        Damaged{"TooLarge", Header(0, 1, 96) + std::string(platform::kMaxMidiFileBytes, '\0'),
                "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

// The position is that of the byte at fault, counted from the start of the file. Counted within
// the track it would be byte 1, which would not help to find it in a hex dump.
TEST(MidiFile, ErrorsNameTheTrackAndTheByteOfTheDamage) {
    // The second track's body begins at byte 14 + 12 + 8 = 34, after its delta time.
    const std::string file = Smf(1, 96, {kEndOfTrack, B({0x00, 0x3C, 0x64})});
    MidiSong song;
    const auto result = ReadMidiFile(Span(file), song);
    EXPECT_NE(result.reason.find("track 2, byte 35"), std::string::npos) << result.reason;
}

TEST(MidiFile, MissingAndUnreadableFilesAreToldApartFromDamagedOnes) {
    MidiSong song;
    EXPECT_EQ(platform::LoadMidiFile("/nonexistent/song.mid", song).problem,
              MidiFileProblem::NotFound);
    // The root folder exists but cannot be read as a file, and it gets the same answer as a
    // missing path. Invalid is kept for files whose bytes were read and refused.
    EXPECT_EQ(platform::LoadMidiFile("/", song).problem, MidiFileProblem::NotFound);
}

} // namespace
