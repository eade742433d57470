#pragma once
// The card's MIDI input: a ring of time-stamped messages in shared memory that every process
// handing the card MIDI appends to, and that the sound engine alone reads.
//
// Writers never wait and never fail: a writer claims its slots with one atomic add and fills
// them; a slot carries a sequence number that tells the reader whether it holds the message it
// expects, one still being written, or one of a later lap (the reader was overtaken: the older
// messages are lost, and counted). A long message takes as many consecutive slots as it needs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace card {

inline constexpr std::size_t kRingSlots = 4096;
inline constexpr std::size_t kSlotDataWords = 5; // 40 data bytes a slot
inline constexpr std::size_t kSlotDataBytes = kSlotDataWords * 8;
// A long message longer than this is refused: its append fails, and it is not counted.
inline constexpr std::size_t kMaxRingMessage = 64 * 1024;

struct RingSlot {
    std::uint64_t sequence; // 2 * position + 2 once complete; odd while being written
    std::uint64_t stamp_ns; // CLOCK_MONOTONIC when the message was handed over
    std::uint32_t total;    // bytes of the whole message
    std::uint16_t length;   // bytes of it in this slot
    std::uint16_t flags;    // kSlotFirst, kSlotLong
    std::uint64_t data[kSlotDataWords];
};
static_assert(sizeof(RingSlot) == 64);
static_assert(std::is_trivially_copyable_v<RingSlot>);

inline constexpr std::uint16_t kSlotFirst = 1; // the first slot of a message
inline constexpr std::uint16_t kSlotLong = 2;  // system exclusive, not a short message

struct MidiRing {
    std::uint64_t write_position; // slots ever claimed
    std::uint64_t read_position;  // where the reader is (published for status)
    std::uint64_t dropped;        // messages lost: overtaken, too long, or left unfinished
    std::uint64_t appended;       // messages handed over
    std::array<RingSlot, kRingSlots> slots;
};
static_assert(std::is_trivially_copyable_v<MidiRing>);
static_assert(sizeof(MidiRing) == 32 + 64 * kRingSlots);

// Every function here is safe on the audio thread (no lock, no allocation, no system call), as
// is the clock that stamps the messages (card/monotonicclock.h), except RingReader's
// constructor, which allocates.

// A short message (status in bits 0..7, data bytes above), stamped now.
void RingAppendShort(MidiRing& ring, std::uint32_t message, std::uint64_t stamp_ns);
// A long message, whole. False, and nothing appended, when it is empty or longer than
// kMaxRingMessage: the sender is to be told.
bool RingAppendLong(MidiRing& ring, const std::uint8_t* data, std::size_t length,
                    std::uint64_t stamp_ns);

struct RingMessage {
    std::uint64_t stamp_ns = 0;
    bool is_long = false;
    std::uint32_t short_message = 0;
    std::vector<std::uint8_t> bytes; // a long message; the reader's hold kMaxRingMessage
};

// The single reader. It keeps its own position and publishes it in the ring; a new reader
// starts where the last one stopped, so that whatever it does not play is counted as dropped.
//
// A follower (kFollower) reads the same messages without a trace in the ring: it starts from
// now, publishes no position and counts what it lost only in lost(), so the card's view and
// recorder follow every message without disturbing the engine's reader or its status.
class RingReader {
public:
    enum class Role { Player, Follower };
    static constexpr Role kFollower = Role::Follower;

    explicit RingReader(MidiRing& ring, Role role = Role::Player);
    ~RingReader(); // a message peeked and never taken is counted as dropped
    RingReader(const RingReader&) = delete;
    RingReader& operator=(const RingReader&) = delete;

    // Skips what was written before `since_ns`, counted as dropped: a newly started engine
    // plays what woke it, not old history.
    void SkipOlderThan(std::uint64_t since_ns);

    // The next whole message without taking it (null when there is none), valid until
    // Consume or the next call; Consume takes it. No copy and no allocation.
    const RingMessage* Peek(std::uint64_t now_ns);
    void Consume();

    // The next whole message, if one is complete. A message whose slots are still being
    // written is waited for until `now_ns` is `stall_ns` past the moment it was first seen
    // unfinished; then it is dropped (its writer died, or was stopped between two stores).
    bool Next(RingMessage& message, std::uint64_t now_ns, std::uint64_t stall_ns = 50'000'000);

    // Takes the next message and counts it as dropped (a silent engine); false when none.
    bool Discard(std::uint64_t now_ns);

    // The stamp of the next complete message without taking it; false when there is none.
    bool PeekStamp(std::uint64_t& stamp_ns, std::uint64_t now_ns);

    std::uint64_t position() const { return position_; }
    std::uint64_t lost() const { return lost_; } // a follower's messages lost (overtaken)

private:
    static constexpr std::uint64_t kDefaultStallNs = 50'000'000;
    enum class SlotState { Ready, Pending, Overtaken };
    bool Take(RingMessage& message, std::uint64_t now_ns, std::uint64_t stall_ns);
    SlotState Read(std::uint64_t position, RingSlot& copy) const;
    void Drop(std::uint64_t count);

    void Publish();

    MidiRing& ring_;
    Role role_;
    std::uint64_t lost_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t pending_since_ns_ = 0;
    std::uint64_t pending_position_ = ~0ull;
    bool peeked_ = false;
    RingMessage peeked_message_;
};

} // namespace card
