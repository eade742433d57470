#pragma once
// MIDI messages as ALSA sequencer events, for the real card's sequencer port. A pure encoding:
// the caller addresses and sends the event. Controllers stay single controller events (the
// Emux driver decodes RPN, NRPN and data entry itself), and system exclusive goes whole.
#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace card {

// A short message (status in bits 0..7, data in 8..15 and 16..23) as an event; none for a
// byte that starts no message the sequencer carries (a data byte, F0, F4, F5, F7, F9, FD).
// Data bytes take their low seven bits.
std::optional<snd_seq_event_t> ShortMessageEvent(std::uint32_t message);

// A system-exclusive message as a variable-length event pointing at `data` (not copied).
snd_seq_event_t SysExEvent(const std::uint8_t* data, std::size_t length);

} // namespace card
