#pragma once
// What the card received, as a Standard MIDI File: format 1, a conductor track with the tempo
// map and every system-exclusive message, then one track a channel that received anything.
// Times come from the ring's stamps, from the first message on.
#include "card/midiring.h"
#include "programs/midirecorder/smfwriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recorder {

// 120 beats a minute at 1920 ticks a quarter: a tick is 260 microseconds, and a time is
// rounded to the nearest one.
inline constexpr std::uint32_t kRecordTempoUsPerQuarter = 500000;
inline constexpr std::uint16_t kRecordDivision = 1920;

// The tick of a time `ns` after the recording's origin.
std::uint64_t TicksOf(std::uint64_t ns);

struct Recording {
    SmfFile file;
    std::size_t kept = 0;    // messages in the file
    std::size_t skipped = 0; // no file event holds them: system real-time and common
                             // messages, stray data bytes, long ones that are no SysEx
};

// `messages` in the order the ring gave them (their stamps never go back by more than the
// writers' race; a stamp older than the one before is taken as that one).
Recording BuildRecording(const std::vector<card::RingMessage>& messages);

// About how many bytes the file of a message takes, so that a recorder stops in time.
std::size_t RecordedBytes(const card::RingMessage& message);

} // namespace recorder
