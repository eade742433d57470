/*
 * Moves MIDI messages from many writers to a reader through numbered slots that are reused lap
 * after lap. Both append functions claim positions first and then fill them through FillSlot, so
 * slots can be completed out of order. On the reading side, Peek, Next, Discard and PeekStamp all
 * rest on Take, which assembles one message from slot copies that Read has checked against the
 * sequence number. Take moves the position past a message as it hands it out, so a peeked message
 * lives on only in the reader's own buffer.
 */
#include "card/midiring.h"

#include "card/relaxedfield.h"

#include <atomic>
#include <cstring>

namespace card {

namespace {

// Fills one claimed slot; length must not exceed kSlotDataBytes. The sequence number is unique to
// position and lap: position 0 ends with 2, while position 4096, which reuses the same slot, ends
// with 8194.
void FillSlot(MidiRing& ring, std::uint64_t position, std::uint64_t stamp_ns, std::uint32_t total,
              const std::uint8_t* bytes, std::size_t length, std::uint16_t flags) {
    RingSlot& slot = ring.slots[position % kRingSlots];
    // Odd: being written. The fence keeps the data stores after it for any reader that sees
    // the final number.
    StoreRelaxed(slot.sequence, 2 * position + 1);
    std::atomic_thread_fence(std::memory_order_release);
    StoreRelaxed(slot.stamp_ns, stamp_ns);
    StoreRelaxed(slot.total, total);
    StoreRelaxed(slot.length, static_cast<std::uint16_t>(length));
    StoreRelaxed(slot.flags, flags);
    // The zeroed words give a short part a defined tail, and let the data go out as whole atomic
    // words that a reader may load at the same moment.
    std::uint64_t words[kSlotDataWords] = {};
    std::memcpy(words, bytes, length);
    for (std::size_t i = 0; i < kSlotDataWords; ++i)
        StoreRelaxed(slot.data[i], words[i]);
    // The release store pairs with the acquire load in Read: whoever sees this number also sees
    // the data stored before it.
    __atomic_store_n(&slot.sequence, 2 * position + 2, __ATOMIC_RELEASE);
}

} // namespace

void RingAppendShort(MidiRing& ring, std::uint32_t message, std::uint64_t stamp_ns) {
    // Relaxed order is enough, as the add only has to give each writer its own position; the
    // slot's sequence number tells when the data is there.
    const std::uint64_t position = __atomic_fetch_add(&ring.write_position, 1, __ATOMIC_RELAXED);
    std::uint8_t bytes[4];
    // On a little-endian machine 0x7F3C90 becomes the bytes 90 3C 7F; the fourth byte is not
    // passed on.
    std::memcpy(bytes, &message, sizeof bytes);
    FillSlot(ring, position, stamp_ns, 3, bytes, 3, kSlotFirst);
    __atomic_fetch_add(&ring.appended, 1, __ATOMIC_RELAXED);
}

bool RingAppendLong(MidiRing& ring, const std::uint8_t* data, std::size_t length,
                    std::uint64_t stamp_ns) {
    if (data == nullptr || length == 0 || length > kMaxRingMessage)
        return false;
    __atomic_fetch_add(&ring.appended, 1, __ATOMIC_RELAXED);
    // Rounds up: 100 bytes take 3 slots, holding 40, 40 and 20 bytes. One add claims them all, so
    // no other writer's message can land between them.
    const std::size_t slots = (length + kSlotDataBytes - 1) / kSlotDataBytes;
    const std::uint64_t first = __atomic_fetch_add(&ring.write_position, slots, __ATOMIC_RELAXED);
    for (std::size_t i = 0; i < slots; ++i) {
        const std::size_t offset = i * kSlotDataBytes;
        const std::size_t part =
            length - offset < kSlotDataBytes ? length - offset : kSlotDataBytes;
        const auto flags = static_cast<std::uint16_t>(kSlotLong | (i == 0 ? kSlotFirst : 0));
        FillSlot(ring, first + i, stamp_ns, static_cast<std::uint32_t>(length), data + offset, part,
                 flags);
    }
    return true;
}

RingReader::RingReader(MidiRing& ring, Role role) : ring_(ring), role_(role) {
    const std::uint64_t written = __atomic_load_n(&ring.write_position, __ATOMIC_ACQUIRE);
    // A player goes on where the last one stopped; a follower starts from now.
    const std::uint64_t last =
        role_ == Role::Player ? __atomic_load_n(&ring.read_position, __ATOMIC_ACQUIRE) : written;
    // A stored position beyond what was written is cut back to the write position, so the reader
    // does not start ahead of the writers.
    position_ = last <= written ? last : written;
    // Reserved once for the largest message, so that filling the peek buffer later needs no
    // allocation.
    peeked_message_.bytes.reserve(kMaxRingMessage);
}

RingReader::~RingReader() {
    if (peeked_)
        Drop(1);
}

// The position stored here is also where the next Player starts; a Follower leaves it alone.
void RingReader::Publish() {
    if (role_ == Role::Player)
        StoreRelaxed(ring_.read_position, position_);
}

void RingReader::SkipOlderThan(std::uint64_t since_ns) {
    const std::uint64_t written = __atomic_load_n(&ring_.write_position, __ATOMIC_ACQUIRE);
    std::uint64_t start = written > kRingSlots ? written - kRingSlots : 0;
    // Back from the newest slot, stop at the first one that is older (or unreadable).
    std::uint64_t position = written;
    // Slots below start have been overwritten and those below position_ are already behind the
    // reader, so the walk back ends at whichever comes first.
    while (position > start && position > position_) {
        RingSlot copy;
        if (Read(position - 1, copy) != SlotState::Ready || copy.stamp_ns < since_ns)
            break;
        --position;
    }
    // What is skipped is lost: a lap overwritten counts by its slots, the rest by messages.
    if (position > position_) {
        std::uint64_t lost = 0;
        std::uint64_t from = position_;
        if (start > from) {
            lost += start - from;
            from = start;
        }
        // Counting first slots makes a long message count once however many slots it fills; an
        // unreadable slot counts as one loss.
        for (std::uint64_t p = from; p < position; ++p) {
            RingSlot copy;
            if (Read(p, copy) != SlotState::Ready || (copy.flags & kSlotFirst))
                ++lost;
        }
        Drop(lost);
        position_ = position;
    }
    peeked_ = false;
    Publish();
}

// Copies a slot and accepts the copy only if the sequence number was the expected one both before
// and after. A lower number, such as one left from the previous lap, means the writer has not
// finished; a higher one means a later lap has taken the slot.
RingReader::SlotState RingReader::Read(std::uint64_t position, RingSlot& copy) const {
    const RingSlot& slot = ring_.slots[position % kRingSlots];
    const std::uint64_t expected = 2 * position + 2;
    const std::uint64_t before = __atomic_load_n(&slot.sequence, __ATOMIC_ACQUIRE);
    if (before < expected)
        return SlotState::Pending; // claimed, not yet complete
    if (before != expected)
        return SlotState::Overtaken;
    copy.stamp_ns = LoadRelaxed(slot.stamp_ns);
    copy.total = LoadRelaxed(slot.total);
    copy.length = LoadRelaxed(slot.length);
    copy.flags = LoadRelaxed(slot.flags);
    for (std::size_t i = 0; i < kSlotDataWords; ++i)
        copy.data[i] = LoadRelaxed(slot.data[i]);
    // Keeps the data loads above from moving past the second look at the sequence number, which
    // would let a half-rewritten copy through.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (LoadRelaxed(slot.sequence) != expected)
        return SlotState::Overtaken; // rewritten while it was copied
    copy.sequence = expected;
    return SlotState::Ready;
}

void RingReader::Drop(std::uint64_t count) {
    lost_ += count;
    if (role_ == Role::Player)
        __atomic_fetch_add(&ring_.dropped, count, __ATOMIC_RELAXED);
}

// Repeated calls return the same message until it is consumed, discarded or taken by Next.
const RingMessage* RingReader::Peek(std::uint64_t now_ns) {
    if (!peeked_)
        peeked_ = Take(peeked_message_, now_ns, kDefaultStallNs);
    return peeked_ ? &peeked_message_ : nullptr;
}

void RingReader::Consume() {
    peeked_ = false;
}

bool RingReader::Discard(std::uint64_t now_ns) {
    if (!Peek(now_ns))
        return false;
    peeked_ = false;
    Drop(1);
    return true;
}

bool RingReader::PeekStamp(std::uint64_t& stamp_ns, std::uint64_t now_ns) {
    if (const RingMessage* message = Peek(now_ns)) {
        stamp_ns = message->stamp_ns;
        return true;
    }
    return false;
}

// A peeked message goes out first, since position_ is already past it and Take would return the
// one after.
bool RingReader::Next(RingMessage& message, std::uint64_t now_ns, std::uint64_t stall_ns) {
    if (peeked_) {
        peeked_ = false;
        message = peeked_message_; // a copy: the reader keeps its buffer
        return true;
    }
    return Take(message, now_ns, stall_ns);
}

bool RingReader::Take(RingMessage& message, std::uint64_t now_ns, std::uint64_t stall_ns) {
    // A slot still being written holds the reader up for at most `stall_ns`.
    auto stalled = [&](std::uint64_t position) {
        // The wait is timed per position: meeting another unfinished slot starts it afresh. Since
        // the difference is unsigned, now_ns must not run backwards between calls.
        if (pending_position_ != position) {
            pending_position_ = position;
            pending_since_ns_ = now_ns;
        }
        return now_ns - pending_since_ns_ >= stall_ns;
    };
    for (;;) {
        const std::uint64_t written = __atomic_load_n(&ring_.write_position, __ATOMIC_ACQUIRE);
        if (position_ >= written)
            return false;
        // With 5000 slots written and the reader at 100, positions 100 to 903 are gone: 804 is
        // added to the loss, by slots since their messages can no longer be told apart, and
        // reading resumes at 904.
        if (written - position_ > kRingSlots) {
            // Overtaken by a full lap: what was there is gone.
            Drop(written - kRingSlots - position_);
            position_ = written - kRingSlots;
        }
        RingSlot slot;
        SlotState state = Read(position_, slot);
        if (state == SlotState::Pending) {
            if (!stalled(position_))
                return false;
            Drop(1);
            ++position_;
            continue;
        }
        if (state == SlotState::Overtaken) {
            Drop(1);
            ++position_;
            continue;
        }
        if (!(slot.flags & kSlotFirst) || slot.length > kSlotDataBytes) {
            ++position_; // the rest of a message whose start was lost, counted then
            continue;
        }
        message.stamp_ns = slot.stamp_ns;
        if (!(slot.flags & kSlotLong)) {
            message.is_long = false;
            message.bytes.clear();
            std::uint32_t value = 0;
            // Only three bytes are copied, so the top byte of the value stays zero.
            std::memcpy(&value, slot.data, 3);
            message.short_message = value;
            ++position_;
            Publish();
            return true;
        }
        const std::uint32_t total = slot.total;
        // The size comes from shared memory, so it is checked before it decides how many slots are
        // read and how far the buffer grows.
        if (total == 0 || total > kMaxRingMessage) {
            Drop(1);
            ++position_;
            continue;
        }
        const std::uint64_t count = (total + kSlotDataBytes - 1) / kSlotDataBytes;
        message.is_long = true;
        message.bytes.assign(reinterpret_cast<const std::uint8_t*>(slot.data),
                             reinterpret_cast<const std::uint8_t*>(slot.data) + slot.length);
        bool whole = true;
        for (std::uint64_t i = 1; i < count && whole; ++i) {
            RingSlot part;
            SlotState part_state = Read(position_ + i, part);
            // position_ still points at the first slot, so the next call assembles the message
            // again from its start.
            if (part_state == SlotState::Pending && !stalled(position_ + i))
                return false; // come back for the whole message
            if (part_state != SlotState::Ready || (part.flags & kSlotFirst) ||
                part.length > kSlotDataBytes || part.total != total) {
                whole = false;
                // Reading resumes at the slot that did not fit, not after it, because that slot
                // may begin another message.
                position_ += i;
                break;
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data);
            message.bytes.insert(message.bytes.end(), bytes, bytes + part.length);
        }
        if (!whole || message.bytes.size() != total) {
            Drop(1);
            // All parts were readable but their lengths do not add up to total, so the whole run
            // of slots is passed over.
            if (whole)
                position_ += count;
            continue;
        }
        position_ += count;
        Publish();
        return true;
    }
}

} // namespace card
