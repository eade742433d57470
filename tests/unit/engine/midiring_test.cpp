// The card's MIDI ring on plain memory: order, long messages across slots, overtaking with
// the loss counted, and writers that run at once.
#include "card/midiring.h"
#include "card/monotonicclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A ring of zero bytes is an empty ring: the positions, counters and slots need no other setup
// before a reader or writer uses it.
std::unique_ptr<card::MidiRing> FreshRing() {
    auto ring = std::make_unique<card::MidiRing>();
    std::memset(ring.get(), 0, sizeof *ring);
    return ring;
}

TEST(MidiRing, MessagesComeOutInOrderWithTheirStamps) {
    auto ring = FreshRing();
    card::RingReader reader(*ring);
    card::RingAppendShort(*ring, 0x643C90, 100);
    const std::vector<std::uint8_t> sysex{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                          0x00, 0x7F, 0x00, 0x41, 0xF7};
    card::RingAppendLong(*ring, sysex.data(), sysex.size(), 200);
    std::vector<std::uint8_t> big(1000);
    // A running pattern lets the comparison below catch misplaced bytes that a constant fill would
    // hide.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i);
    card::RingAppendLong(*ring, big.data(), big.size(), 300);
    card::RingMessage m;
    ASSERT_TRUE(reader.Next(m, 400));
    EXPECT_FALSE(m.is_long);
    EXPECT_EQ(m.short_message, 0x643C90u);
    EXPECT_EQ(m.stamp_ns, 100u);
    ASSERT_TRUE(reader.Next(m, 400));
    EXPECT_TRUE(m.is_long);
    EXPECT_EQ(m.bytes, sysex);
    // The same RingMessage is used again, so Next must replace the 11 bytes of the previous
    // message and not append to them.
    ASSERT_TRUE(reader.Next(m, 400));
    EXPECT_EQ(m.bytes, big);
    EXPECT_EQ(m.stamp_ns, 300u);
    EXPECT_FALSE(reader.Next(m, 400));
    EXPECT_EQ(ring->dropped, 0u);
    // The counter goes up once per message, not per slot, so the 1000 bytes count as one.
    EXPECT_EQ(ring->appended, 3u);
}

TEST(MidiRing, AFullRingLosesTheOldestAndCountsThem) {
    auto ring = FreshRing();
    card::RingReader reader(*ring);
    const std::size_t extra = 100;
    // The stamp is the loop index, which tells exactly which messages survive: 0 to 99 are
    // overwritten and 100 is the oldest one left.
    for (std::size_t i = 0; i < card::kRingSlots + extra; ++i)
        card::RingAppendShort(*ring, 0x90 | static_cast<std::uint32_t>(i % 128) << 8, i);
    card::RingMessage m;
    ASSERT_TRUE(reader.Next(m, 0));
    EXPECT_EQ(m.stamp_ns, extra); // the newest kRingSlots remain
    EXPECT_EQ(ring->dropped, extra);
    // Starts at 1 for the message already taken above.
    std::size_t rest = 1;
    while (reader.Next(m, 0))
        ++rest;
    EXPECT_EQ(rest, card::kRingSlots);
}

TEST(MidiRing, TooLongAMessageIsRefusedToItsSender) {
    auto ring = FreshRing();
    card::RingReader reader(*ring);
    std::vector<std::uint8_t> huge(card::kMaxRingMessage + 1, 0x11);
    EXPECT_FALSE(card::RingAppendLong(*ring, huge.data(), huge.size(), 1));
    EXPECT_FALSE(card::RingAppendLong(*ring, huge.data(), 0, 1));
    // The longest that is taken arrives whole.
    huge.resize(card::kMaxRingMessage);
    EXPECT_TRUE(card::RingAppendLong(*ring, huge.data(), huge.size(), 2));
    card::RingMessage m;
    ASSERT_TRUE(reader.Next(m, 0));
    EXPECT_EQ(m.bytes, huge);
    EXPECT_EQ(ring->dropped, 0u);
    EXPECT_EQ(ring->appended, 1u);
}

TEST(MidiRing, AnUnfinishedSlotHoldsTheReaderOnlyForAWhile) {
    auto ring = FreshRing();
    card::RingReader reader(*ring);
    ring->write_position = 1; // claimed by a writer that never finished
    card::RingAppendShort(*ring, 0x403C90, 5);
    card::RingMessage m;
    // The last argument is how long to wait, and the times are passed in, so the test needs no
    // sleep. The look at 1000 starts the wait; at 1100 the 100 elapsed exceed 50, so the claimed
    // slot is given up, counted as dropped, and the message behind it is returned.
    EXPECT_FALSE(reader.Next(m, 1000, 50));
    ASSERT_TRUE(reader.Next(m, 1100, 50));
    EXPECT_EQ(m.short_message, 0x403C90u);
    EXPECT_EQ(ring->dropped, 1u);
}

TEST(MidiRing, AStartedReaderSkipsWhatCameBeforeItsTime) {
    auto ring = FreshRing();
    card::RingAppendShort(*ring, 0x90, 10);
    card::RingAppendShort(*ring, 0x91, 20);
    card::RingAppendShort(*ring, 0x92, 30);
    card::RingReader reader(*ring);
    reader.SkipOlderThan(20);
    card::RingMessage m;
    ASSERT_TRUE(reader.Next(m, 40));
    EXPECT_EQ(m.short_message, 0x91u);
    ASSERT_TRUE(reader.Next(m, 40));
    EXPECT_EQ(m.short_message, 0x92u);
    EXPECT_EQ(ring->dropped, 1u); // what was skipped is counted
}

// An engine replaced while messages come: received = played + dropped, whatever was skipped
// (a long message counted once), overtaken, or taken by the reader before. (What a lap
// overwrote is counted by its slots: there a long message would count more than once.)
TEST(MidiRing, AReplacedReaderAccountsForEveryMessage) {
    auto ring = FreshRing();
    std::uint64_t taken = 0;
    card::RingMessage m;
    {
        card::RingReader first(*ring);
        for (std::uint64_t i = 0; i < 10; ++i)
            card::RingAppendShort(*ring, 0x90, i);
        for (int i = 0; i < 4; ++i)
            taken += first.Next(m, 100);
        std::uint64_t ignored = 0;
        first.PeekStamp(ignored, 100); // peeked, never taken: lost with its reader
    }
    // Enough to overtake the old reader by a few slots, then a long message and what is new.
    for (std::uint64_t i = 0; i < card::kRingSlots - 106; ++i)
        card::RingAppendShort(*ring, 0x91, 11);
    const std::vector<std::uint8_t> sysex(200, 0x10);
    card::RingAppendLong(*ring, sysex.data(), sysex.size(), 12);
    for (std::uint64_t i = 0; i < 100; ++i)
        card::RingAppendShort(*ring, 0x92, 20 + i);
    card::RingReader second(*ring);
    second.SkipOlderThan(20);
    while (second.Next(m, 1'000'000))
        ++taken;
    EXPECT_EQ(taken, 4u + 100u);
    EXPECT_EQ(ring->appended, taken + ring->dropped);
}

TEST(MidiRing, WritersAtOnceLoseNothingWhileTheReaderKeepsUp) {
    auto ring = FreshRing();
    card::RingReader reader(*ring);
    constexpr int kWriters = 4, kEach = 20000;
    std::atomic<bool> done{false};
    std::vector<int> next(kWriters, 0);
    // These counters and the next vector are plain variables because just the reading thread
    // touches them until it is joined.
    int out_of_order = 0, taken = 0;
    std::thread read([&] {
        card::RingMessage m;
        for (;;) {
            // If done were read after a failed Next, a message appended between the two could be
            // left behind when the loop ends.
            const bool finished = done; // read before looking, so nothing comes after it
            if (!reader.Next(m, card::MonotonicNowNs())) {
                if (finished)
                    break;
                continue;
            }
            const int writer = m.short_message & 0x0F;
            const int count = static_cast<int>(m.short_message >> 8 & 0xFFFF);
            // A gap is allowed, because dropped messages leave one; a count below the expected one
            // is an error.
            out_of_order += count < next[writer]; // a writer's messages never go back
            next[writer] = count + 1;
            ++taken;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                // The low nibble carries the writer and bits 8 to 23 its count. 20000 fits in 16
                // bits, so the count never wraps and can be compared directly.
                card::RingAppendShort(*ring, 0x90 | w | (i & 0xFFFF) << 8, 0);
                if (i % 512 == 0)
                    std::this_thread::yield();
            }
        });
    for (auto& t : writers)
        t.join();
    // Set after the writers are joined, so a reader that sees it knows that nothing more will be
    // appended.
    done = true;
    read.join();
    EXPECT_EQ(ring->appended, static_cast<std::uint64_t>(kWriters * kEach));
    // A message is either taken or counted as dropped. The sum must be 80000 even if the reader is
    // overtaken on a busy machine.
    EXPECT_EQ(taken + static_cast<int>(ring->dropped), kWriters * kEach);
    EXPECT_EQ(out_of_order, 0);
}

} // namespace

namespace {

// The view and the recorder read the ring beside the engine: they see every message, and the
// engine's reader, its published position and the card's drop count are as without them.
TEST(MidiRing, AFollowerSeesEveryMessageAndLeavesThePlayerAndTheCountsAlone) {
    auto ring = FreshRing();
    card::RingReader player(*ring);
    card::RingAppendShort(*ring, 0x111190, 1); // before the follower: not its business
    card::RingReader follower(*ring, card::RingReader::kFollower);
    const std::vector<std::uint8_t> sysex(100, 0x11);
    card::RingAppendShort(*ring, 0x643C90, 10);
    card::RingAppendLong(*ring, sysex.data(), sysex.size(), 20);
    card::RingMessage m;
    ASSERT_TRUE(follower.Next(m, 30));
    EXPECT_EQ(m.short_message, 0x643C90u);
    ASSERT_TRUE(follower.Next(m, 30));
    EXPECT_EQ(m.bytes.size(), 100u);
    EXPECT_FALSE(follower.Next(m, 30));
    EXPECT_EQ(ring->read_position, 0u);
    int played = 0;
    while (player.Next(m, 30))
        ++played;
    EXPECT_EQ(played, 3);
    EXPECT_EQ(ring->read_position, player.position());

    // Overtaken by a full lap, the follower counts its loss itself; the card's count stays.
    for (std::size_t i = 0; i < card::kRingSlots + 10; ++i)
        card::RingAppendShort(*ring, 0x403C90, 40);
    const std::uint64_t dropped = ring->dropped;
    const std::uint64_t published = ring->read_position;
    std::size_t seen = 0;
    while (follower.Next(m, 50))
        ++seen;
    EXPECT_EQ(follower.lost(), 10u);
    EXPECT_EQ(seen, card::kRingSlots);
    EXPECT_EQ(ring->dropped, dropped);
    EXPECT_EQ(ring->read_position, published);
    card::RingReader later(*ring, card::RingReader::kFollower);
    EXPECT_FALSE(later.Next(m, 60)); // a new follower starts from now
}

} // namespace
