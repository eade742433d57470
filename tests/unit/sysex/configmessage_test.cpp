/*
 * Checks the message format in both directions: records are packed into bytes below 0x80, framed
 * with a header, a kind letter and a closing F7, then recognised and taken apart again. Two
 * readers are covered. One gathers a payload from a received buffer and skips bytes above 0x7F,
 * the other splits a file's bytes by position. Much of what the builder refuses is what the
 * gathering reader would lose or cut short, so the limits of the two have to be changed together.
 */
#include "sysex/configmessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sysex::Bytes;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Keeps the bytes as they are, so a character such as \xE9 becomes 0xE9 and can be used to test
// what happens above 0x7F.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// F0 followed by the ASCII letters AWE32. The kind letter comes right after it, at index 6.
const Bytes kHeader = {0xF0, 0x41, 0x57, 0x45, 0x33, 0x32};

// A record whose bytes take every value over the lengths, low and high bits alike.
Bytes PatternRecord(std::size_t length, unsigned seed) {
    // The same length and seed give the same record on each run, so a failure can be repeated.
    // Unsigned arithmetic wraps by rule, and the byte is taken from bits 16 to 23 because the
    // lowest bits of such a generator repeat after a short period.
    Bytes record(length);
    unsigned x = seed * 2654435761u + 12345u;
    for (auto& byte : record) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return record;
}

// The two bytes form the bit stream 0x1234, lowest bit first. Its low seven bits are 0x34, the
// next seven are 0x24, and the two left over are 0.
TEST(SevenBitPacking, WorkedExample) {
    EXPECT_EQ(sysex::PackSevenBit(Bytes{0x34, 0x12}), (Bytes{0x34, 0x24, 0x00}));
    EXPECT_EQ(sysex::UnpackSevenBit(Bytes{0x34, 0x24, 0x00}), (Bytes{0x34, 0x12}));
}

// Sixteen bits fill two packed bytes and two bits of the third. 0x7C has those two bits at 0 and
// the five above them set, so the result equals that of the worked example.
TEST(SevenBitPacking, FillBitsCarryNoMeaning) {
    // The last packed byte's upper bits come from the fill byte; unpacking drops them.
    EXPECT_EQ(sysex::UnpackSevenBit(Bytes{0x34, 0x24, 0x7C}), (Bytes{0x34, 0x12}));
}

// Sets one bit at a time, so a mistake in order shows as exactly one misplaced bit. Bit 7, the top
// of the first byte, goes to bit 0 of the second packed byte; bit 8 follows it at bit 1.
TEST(SevenBitPacking, StreamBitJLandsInPackedByteJDiv7BitJMod7) {
    constexpr std::size_t kLength = 3;
    for (std::size_t j = 0; j < 8 * kLength; ++j) {
        Bytes record(kLength, 0);
        record[j / 8] = static_cast<std::uint8_t>(1u << (j % 8));
        const Bytes packed = sysex::PackSevenBit(record);
        Bytes expected(packed.size(), 0);
        expected[j / 7] = static_cast<std::uint8_t>(1u << (j % 7));
        EXPECT_EQ(packed, expected) << "stream bit " << j;
    }
}

// The length is 8 * n / 7 rounded down, plus one. For 6 bytes that is 6 + 1 = 7. For 56 it is 64 +
// 1 = 65, although 64 would hold all the bits: the extra byte is part of the format and readers of
// fixed lengths depend on it.
TEST(SevenBitPacking, PackedLengthsOfTheWrittenRecords) {
    const struct {
        std::size_t record;
        std::size_t packed;
    } cases[] = {{56, 65}, {14, 17}, {6, 7}, {2, 3}, {7, 9}, {1, 2}, {13, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(sysex::PackSevenBit(Bytes(c.record, 0xFF)).size(), c.packed) << c.record;
}

TEST(SevenBitPacking, RoundTripOverEveryRecordLengthUpTo56) {
    for (std::size_t length = 1; length <= 56; ++length) {
        for (const Bytes& record : {Bytes(length, 0x00), Bytes(length, 0xFF),
                                    PatternRecord(length, 1), PatternRecord(length, 2)}) {
            const Bytes packed = sysex::PackSevenBit(record);
            // A byte of 0x80 or above would count as a status byte inside the message.
            for (std::uint8_t byte : packed)
                ASSERT_LT(byte, 0x80) << "length " << length;
            // Here the bits fill the packed bytes exactly and one more byte follows. Seven record
            // bytes give nine packed ones, or 63 bits; the 7 bits beyond the record are too few
            // for another byte, so unpacking drops them.
            if (length % 7 == 0) {
                EXPECT_EQ(packed.size(), 8 * length / 7 + 1) << "length " << length;
            }
            // Here a single fill bit remains: 6 bytes are 48 bits in 7 packed bytes, which hold
            // 49.
            if ((length + 1) % 7 == 0) {
                EXPECT_EQ(packed.size(), 8 * (length + 1) / 7 - 1) << "length " << length;
            }
            // The unpacked record is exactly the original: never a stray extra byte.
            EXPECT_EQ(sysex::UnpackSevenBit(packed), record) << "length " << length;
        }
    }
}

// 0xB4, 0xA4 and 0x80 are the worked example's bytes with bit 7 set, and they must unpack to the
// same record.
TEST(SevenBitPacking, UnpackingIgnoresBit7AndHandlesEmptyInput) {
    EXPECT_TRUE(sysex::UnpackSevenBit(Bytes{}).empty());
    EXPECT_TRUE(sysex::UnpackSevenBit(Bytes{0x7F}).empty()); // 7 bits make no byte
    EXPECT_EQ(sysex::UnpackSevenBit(Bytes{0xB4, 0xA4, 0x80}), (Bytes{0x34, 0x12}));
}

// The frame adds eight bytes to the body: six of header, the kind and the final F7. The packed
// reverb record of 65 bytes therefore gives 73, and the chorus record of 17 gives 25.
TEST(BuildConfigMessage, FramesEachKind) {
    const Bytes reverb_body = sysex::PackSevenBit(PatternRecord(56, 3));
    const Bytes chorus_body = sysex::PackSevenBit(PatternRecord(14, 4));
    const Bytes mixer_body = {20, 8, 8, 26, 26, 11, 5, 4};
    const Bytes bank_body = Concat({Bytes{5}, Text("/banks/piano.sbk")});
    const struct {
        std::uint8_t kind;
        Bytes body;
        std::size_t message_bytes;
    } cases[] = {
        {'R', reverb_body, 73},   {'C', chorus_body, 25}, {'M', mixer_body, 16},
        {'U', bank_body, 9 + 16}, {'E', Bytes{2}, 9},
    };
    for (const auto& c : cases) {
        const auto message = sysex::BuildConfigMessage(c.kind, c.body);
        ASSERT_TRUE(message.has_value()) << c.kind;
        EXPECT_EQ(*message, Concat({kHeader, Bytes{c.kind}, c.body, Bytes{0xF7}}));
        EXPECT_EQ(message->size(), c.message_bytes) << c.kind;
    }
}

TEST(BuildConfigMessage, RefusesWhatCouldNotBeReadBack) {
    // The bank number and 246 path characters make a body of 247 bytes, and with the frame exactly
    // 255. One more character is refused, not cut off.
    const Bytes longest_path = Concat({Bytes{1}, Bytes(246, 'a')});
    const auto longest = sysex::BuildConfigMessage('U', longest_path);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), 255u);

    EXPECT_FALSE(sysex::BuildConfigMessage('U', Concat({Bytes{1}, Bytes(247, 'a')})));
    // The gathering reader drops bytes above 0x7F, so this path would arrive as a different one.
    // Kinds are checked as well, and their case counts: 'R' is known, 'r' is not.
    EXPECT_FALSE(sysex::BuildConfigMessage('U', Concat({Bytes{1}, Text("/m\xE9lodie.sbk")})));
    EXPECT_FALSE(sysex::BuildConfigMessage('X', Bytes{1}));
    EXPECT_FALSE(sysex::BuildConfigMessage('r', Bytes{1}));
}

struct GatherCase {
    const char* name;
    Bytes buffer;
    bool is_config;
    Bytes payload;
    // A stated length can differ from the buffer's size, as two of the cases need. The marker
    // stands for "not given", since 0 would be a meaningful length.
    std::uint32_t stated_length = 0xFFFFFFFF; // the buffer's size unless given
};

TEST(GatherConfigPayload, ReadersRule) {
    const Bytes mixer = Concat({kHeader, Text("M"), Bytes{20, 8, 8, 26, 26, 11, 5, 4, 0xF7}});
    const Bytes mixer_payload = {'M', 20, 8, 8, 26, 26, 11, 5, 4};
    const Bytes emulation = Concat({kHeader, Text("E"), Bytes{1, 0xF7}});
    // Values run from 0 to 0x7F and start again, so none is skipped as a status byte and a shifted
    // payload would show.
    Bytes long_body(300);
    for (std::size_t i = 0; i < long_body.size(); ++i)
        long_body[i] = static_cast<std::uint8_t>(i % 0x80);
    const Bytes too_long = Concat({kHeader, Text("U"), long_body, Bytes{0xF7}});
    const Bytes first_255 = Concat({Text("U"), Bytes(long_body.begin(), long_body.begin() + 254)});

    // The header must stand at the very start; after that, bytes of 0x80 and above are skipped and
    // the rest is kept up to the stated length. F7 does not end the payload, so in two joined
    // messages the second F0 vanishes but its letters AWE32 stay in. A stated length of 10 leaves
    // four bytes after the six of the header. The limit of 255 counts the kind letter, so 254 body
    // bytes fit.
    const GatherCase cases[] = {
        {"a mixer message", mixer, true, mixer_payload},
        {"wrong first byte",
         Concat({Bytes{0xF1}, Bytes(mixer.begin() + 1, mixer.end())}),
         false,
         {}},
        {"wrong letter in the header",
         Concat({Bytes{0xF0, 0x41, 0x57, 0x45, 0x33, 0x31}, Bytes(mixer.begin() + 6, mixer.end())}),
         false,
         {}},
        {"header later in the buffer", Concat({Bytes{0x00}, mixer}), false, {}},
        {"header after another SysEx", Concat({Bytes{0xF0, 0x7E, 0xF7}, mixer}), false, {}},
        {"five bytes", Bytes(kHeader.begin(), kHeader.begin() + 5), false, {}},
        {"empty", Bytes{}, false, {}},
        {"the header alone", kHeader, true, {}},
        {"stated length shorter than the header", mixer, false, {}, 5},
        {"stated length cuts the body", mixer, true, {'M', 20, 8, 8}, 10},
        {"two messages read as one", Concat({emulation, mixer}), true,
         Concat({Text("E"), Bytes{1}, Text("AWE32"), mixer_payload})},
        {"status and real-time bytes inside are skipped",
         Concat({kHeader, Bytes{'M', 20, 0x90, 8, 0xFE, 8, 0xF8, 26, 26, 0xF7, 11, 5, 4, 0xF7}}),
         true, mixer_payload},
        {"payload stops at 255 bytes", too_long, true, first_255},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t length = c.stated_length == 0xFFFFFFFF
                                         ? static_cast<std::uint32_t>(c.buffer.size())
                                         : c.stated_length;
        const sysex::ConfigPayload got = sysex::GatherConfigPayload(c.buffer.data(), length);
        EXPECT_EQ(got.is_config, c.is_config);
        EXPECT_EQ(Bytes(got.payload().begin(), got.payload().end()), c.payload);
    }
}

// The kind is the payload's first byte and the body is the rest. A header alone still counts as a
// configuration message, so callers can meet kind 0 with an empty body.
TEST(GatherConfigPayload, KindAndBody) {
    const Bytes message = Concat({kHeader, Text("U"), Bytes{7}, Text("/a.sbk"), Bytes{0xF7}});
    const sysex::ConfigPayload got = sysex::GatherConfigPayload(message);
    ASSERT_TRUE(got.is_config);
    EXPECT_EQ(got.kind(), 'U');
    EXPECT_EQ(Bytes(got.body().begin(), got.body().end()), Concat({Bytes{7}, Text("/a.sbk")}));

    const sysex::ConfigPayload header_only = sysex::GatherConfigPayload(kHeader);
    EXPECT_EQ(header_only.kind(), 0);
    EXPECT_TRUE(header_only.body().empty());
}

// The length claims 100 bytes, so the pointer has to be checked before anything is read.
TEST(GatherConfigPayload, NullBufferIsNoMessage) {
    EXPECT_FALSE(sysex::GatherConfigPayload(nullptr, 100).is_config);
}

// The character is lost without any sign: the message is still accepted and the path is one
// character shorter.
TEST(GatherConfigPayload, PathCharactersAbove0x7FArriveDropped) {
    const Bytes message =
        Concat({kHeader, Text("U"), Bytes{3}, Text("/m\xE9lodie.sbk"), Bytes{0xF7}});
    const sysex::ConfigPayload got = sysex::GatherConfigPayload(message);
    EXPECT_EQ(Bytes(got.body().begin(), got.body().end()), Concat({Bytes{3}, Text("/mlodie.sbk")}));
}

// The split goes by position: the first seven bytes are the tag, the last byte is left out, and
// what lies between is the body.
TEST(SplitSyxFile, TagAndBodyUpToTheLastByte) {
    const auto message = sysex::BuildConfigMessage('C', sysex::PackSevenBit(PatternRecord(14, 9)));
    ASSERT_TRUE(message);
    const auto parts = sysex::SplitSyxFile(*message);
    ASSERT_TRUE(parts);
    EXPECT_TRUE(sysex::IsConfigTag(parts->tag, 'C'));
    EXPECT_FALSE(sysex::IsConfigTag(parts->tag, 'R'));
    EXPECT_EQ(parts->body, Bytes(message->begin() + 7, message->end() - 1));
    EXPECT_EQ(parts->body.size(), 17u);

    // Six bytes are one short of a tag. With seven the split succeeds, and the last byte belongs
    // to the tag, so the body is empty.
    EXPECT_FALSE(sysex::SplitSyxFile(Bytes(kHeader)));
    const auto tag_only = sysex::SplitSyxFile(Concat({kHeader, Text("M")}));
    ASSERT_TRUE(tag_only);
    EXPECT_TRUE(tag_only->body.empty());
}

} // namespace
