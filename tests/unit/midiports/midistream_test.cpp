/*
 * Feeds raw MIDI byte streams to the parser in pieces and compares both the messages it hands to a
 * sink and its count of dropped fragments. A table of streams drives one parameterized test, with
 * a fresh parser for each row so that running status and counts cannot carry over. Separate tests
 * cover what a row cannot express: abandoning a message midway and a size limit given at
 * construction. The last test checks how a short message is packed into one integer.
 */
#include "platform/windows/midistream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes during the callback, so the comparison after the feed does not depend on what
// the parser's buffer holds by then.
struct Collect : platform::MidiStreamParser::Sink {
    std::vector<Bytes> messages;
    void Message(const std::uint8_t* bytes, std::size_t count) override {
        messages.emplace_back(bytes, bytes + count);
    }
};

struct StreamCase {
    const char* name;
    std::vector<Bytes> pieces; // as the stream arrives
    std::vector<Bytes> messages;
    // Neighbouring stray data bytes count once together, but each undefined status byte counts for
    // itself: F4, the stray 01, F9 and FD make 4.
    std::uint64_t dropped;
};

// Under running status, data bytes reuse the last channel status, so 90 3C 64 3E 64 gives a second
// message with 90 put back in front. Real-time bytes such as F8 come out ahead of the message they
// interrupt and do not end it. SysEx and system common messages clear running status, so after F3
// 05 a further 06 is stray and counts as one drop.
const StreamCase kCases[] = {
    {"NoteOnWhole", {{0x90, 0x3C, 0x64}}, {{0x90, 0x3C, 0x64}}, 0},
    {"RunningStatus",
     {{0x90, 0x3C, 0x64, 0x3E, 0x64, 0x3C, 0x00}},
     {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}, {0x90, 0x3C, 0x00}},
     0},
    {"ProgramChangeRunningStatus", {{0xC2, 0x05, 0x06}}, {{0xC2, 0x05}, {0xC2, 0x06}}, 0},
    {"RealTimeInsideANote", {{0x90, 0x3C, 0xF8, 0x64}}, {{0xF8}, {0x90, 0x3C, 0x64}}, 0},
    {"RealTimeInsideASysEx",
     {{0xF0, 0x41, 0xFA, 0x10, 0xF7}},
     {{0xFA}, {0xF0, 0x41, 0x10, 0xF7}},
     0},
    {"SysExJoinedFromPieces",
     {{0xF0, 0x41}, {0x10, 0x42}, {0x12, 0xF7}},
     {{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}},
     0},
    {"NoteSplitAcrossPieces", {{0x90}, {0x3C}, {0x64}}, {{0x90, 0x3C, 0x64}}, 0},
    {"SysExCutOffByANote", {{0xF0, 0x41, 0x10, 0x90, 0x3C, 0x64}}, {{0x90, 0x3C, 0x64}}, 1},
    {"SysExEndsRunningStatus",
     {{0x90, 0x3C, 0x64, 0xF0, 0x7E, 0xF7, 0x3C, 0x00}},
     {{0x90, 0x3C, 0x64}, {0xF0, 0x7E, 0xF7}},
     1},
    {"NoteCutOffByANote", {{0x90, 0x3C, 0x80, 0x3C, 0x40}}, {{0x80, 0x3C, 0x40}}, 1},
    {"StrayDataCountedOnceARun", {{0x3C, 0x64, 0x3C, 0x90, 0x3C, 0x64}}, {{0x90, 0x3C, 0x64}}, 1},
    {"EndWithoutStart", {{0xF7, 0x90, 0x3C, 0x64}}, {{0x90, 0x3C, 0x64}}, 1},
    {"UndefinedStatusBytes", {{0xF4, 0x01, 0xF9, 0xFD}}, {}, 4},
    {"SystemCommon",
     {{0xF2, 0x10, 0x20, 0xF6, 0xF3, 0x05}},
     {{0xF2, 0x10, 0x20}, {0xF6}, {0xF3, 0x05}},
     0},
    {"SystemCommonKeepsNoRunningStatus", {{0xF3, 0x05, 0x06}}, {{0xF3, 0x05}}, 1},
};

class MidiStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MidiStream, CutsTheStreamIntoWholeMessages) {
    const StreamCase& c = GetParam();
    platform::MidiStreamParser parser;
    Collect sink;
    // The pieces of a row are one stream, so the parser has to keep an unfinished message from one
    // call to the next.
    for (const Bytes& piece : c.pieces)
        parser.Feed(piece.data(), piece.size(), sink);
    EXPECT_EQ(sink.messages, c.messages);
    EXPECT_EQ(parser.dropped(), c.dropped);
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MidiStream, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiStreamParser, AbandonDropsAMessageBegunAndCountsItOnce) {
    platform::MidiStreamParser parser;
    Collect sink;
    const Bytes start = {0xF0, 0x41, 0x10};
    parser.Feed(start.data(), start.size(), sink);
    EXPECT_TRUE(parser.Pending());
    parser.Abandon();
    // The second call finds nothing pending and must leave the count at 1.
    parser.Abandon();
    EXPECT_FALSE(parser.Pending());
    EXPECT_EQ(parser.dropped(), 1u);
    const Bytes rest = {0x42, 0xF7, 0x90, 0x3C, 0x64};
    parser.Feed(rest.data(), rest.size(), sink);
    ASSERT_EQ(sink.messages.size(), 1u); // the tail of the cut SysEx is no message
    EXPECT_EQ(sink.messages[0], (Bytes{0x90, 0x3C, 0x64}));
}

TEST(MidiStreamParser, ASysExLongerThanTheLimitIsDroppedWhole) {
    // F0, twenty data bytes and F7 make 22 bytes against a limit of 8. A count of 1 shows that the
    // rest up to F7 goes with the start and is not counted again as stray data.
    platform::MidiStreamParser parser(8);
    Collect sink;
    Bytes sysex = {0xF0};
    sysex.insert(sysex.end(), 20, 0x11);
    sysex.push_back(0xF7);
    parser.Feed(sysex.data(), sysex.size(), sink);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(parser.dropped(), 1u);
    const Bytes fits = {0xF0, 1, 2, 3, 0xF7};
    parser.Feed(fits.data(), fits.size(), sink);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], fits);
}

TEST(PackShortMidi, PutsTheStatusInTheLowByte) {
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    // The first byte goes lowest: 0x90 + (0x3C << 8) + (0x64 << 16) = 0x643C90. With a count of 1
    // the data bytes stay out and the upper bits are zero.
    EXPECT_EQ(platform::PackShortMidi(note, 3), 0x643C90u);
    EXPECT_EQ(platform::PackShortMidi(note, 1), 0x90u);
}

} // namespace
