#include "card/synth.h"

#include "card/emuxsequencer.h"
#include "card/enginestate.h"
#include "card/staterecord.h"

#include <array>
#include <cstdio>
#include <type_traits>

namespace card {

namespace {

constexpr std::size_t kKeptMessages = 32;

struct SynthState {
    std::uint64_t received;
    std::uint64_t long_received;
    std::uint32_t next; // slot of the next message in `last`
    std::uint32_t kept; // messages in `last`, at most kKeptMessages
    std::array<std::uint32_t, kKeptMessages> last;
};
static_assert(std::is_trivially_copyable_v<SynthState>);
static_assert(sizeof(SynthState) == 8 + 8 + 4 + 4 + 4 * kKeptMessages);

struct SynthRecord {
    MappedHeader header;
    SynthState state;
};

constexpr char kMagic[8] = {'A', 'W', 'E', 'S', 'Y', 'N', 'T', 'H'};

StateRecord& Record() {
    static StateRecord record("awe32-synth.state", kMagic, 1, sizeof(SynthRecord), nullptr);
    return record;
}

// Bytes of a short message: the status and the data bytes it takes; 0 for a byte that starts
// no short message (a data byte, or the start or end of system exclusive).
unsigned MessageLength(std::uint8_t status) {
    if (status < 0x80)
        return 0;
    switch (status >> 4) {
    case 0xC:
    case 0xD:
        return 2;
    case 0xF:
        break;
    default:
        return 3;
    }
    switch (status) {
    case 0xF0:
    case 0xF7:
        return 0;
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1; // tune request and real-time messages
    }
}

std::string FormatMessage(std::uint32_t message) {
    unsigned length = MessageLength(static_cast<std::uint8_t>(message));
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", (message >> (8 * i)) & 0xFFu);
        text += byte;
    }
    return text;
}

void Fail(const std::string& why, std::string* reason) {
    if (reason)
        *reason = why;
}

// The real card's sequencer when the ALSA backend runs, else null. False, with why, when the
// real card was asked for and cannot be had.
bool RealCard(EmuxSequencer*& sequencer, std::string* reason) {
    std::string error;
    sequencer = CurrentSequencer(error);
    if (error.empty())
        return true;
    Fail(error, reason);
    return false;
}

// Plays a message: on the real card's sequencer port when the ALSA backend runs, else on the
// virtual card's engine.
bool PlayShort(std::uint32_t message, std::string* reason) {
    EmuxSequencer* sequencer = nullptr;
    if (!RealCard(sequencer, reason))
        return false;
    if (sequencer)
        return sequencer->ShortMessage(message, reason);
    EngineShortMessage(message);
    return true;
}

bool PlayLong(const std::uint8_t* data, std::size_t length, std::string* reason) {
    EmuxSequencer* sequencer = nullptr;
    if (!RealCard(sequencer, reason))
        return false;
    if (sequencer)
        return sequencer->LongMessage(data, length, reason);
    if (!EngineLongMessage(data, length)) {
        Fail("a system-exclusive message of " + std::to_string(length) +
                 " bytes is longer than the card takes (" + std::to_string(kMaxRingMessage) + ")",
             reason);
        return false;
    }
    return true;
}

} // namespace

bool SynthShortMessage(std::uint32_t message, std::string* reason) {
    if (MessageLength(static_cast<std::uint8_t>(message)) == 0)
        return true; // nothing the synthesizer can play
    if (!PlayShort(message, reason))
        return false;
    try {
        auto file = Record().Get();
        MappedLock guard(*file);
        auto& r = static_cast<SynthRecord*>(file->record())->state;
        r.received += 1;
        r.last[r.next % kKeptMessages] = message;
        r.next = (r.next + 1) % kKeptMessages;
        if (r.kept < kKeptMessages)
            r.kept += 1;
    } catch (const std::exception& e) {
        Fail(e.what(), reason);
        return false;
    }
    return true;
}

bool SynthLongMessage(const std::uint8_t* data, std::size_t length, std::string* reason) {
    if (data == nullptr || length == 0)
        return true;
    if (!PlayLong(data, length, reason))
        return false;
    try {
        auto file = Record().Get();
        MappedLock guard(*file);
        static_cast<SynthRecord*>(file->record())->state.long_received += 1;
    } catch (const std::exception& e) {
        Fail(e.what(), reason);
        return false;
    }
    return true;
}

SynthStatus ReadSynthStatus() {
    SynthStatus status;
    SynthState copy;
    try {
        auto file = Record().Get();
        MappedLock guard(*file);
        copy = static_cast<const SynthRecord*>(file->record())->state;
    } catch (const std::exception& e) {
        status.error = e.what();
        return status;
    }
    status.received = copy.received;
    status.long_received = copy.long_received;
    // Decode on the copy, trusting none of its numbers beyond their bounds.
    std::uint32_t kept = copy.kept < kKeptMessages ? copy.kept : kKeptMessages;
    std::uint32_t first = (copy.next % kKeptMessages + kKeptMessages - kept) % kKeptMessages;
    for (std::uint32_t i = 0; i < kept; ++i)
        status.last.push_back(FormatMessage(copy.last[(first + i) % kKeptMessages]));
    return status;
}

void ResetSynth() {
    try {
        Record().Get()->Renew();
    } catch (const std::exception&) {
    }
    EnginePowerCycle(); // what it plays goes too
}

} // namespace card
