#pragma once
// The card's synthesizer. It is fed by the manager library (message 401) and by the card's MIDI
// synth driver. It counts what it receives and keeps the last messages, and hands every message
// to the card that runs: the virtual card's sound engine (card/enginestate.h), or the real
// card's sequencer port (card/emuxsequencer.h). A message the card cannot take fails with why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace card {

// A short message: status byte in bits 0..7, data bytes in 8..15 and 16..23. False, with
// `reason` when given, when the synthesizer's record could not take it.
bool SynthShortMessage(std::uint32_t message, std::string* reason = nullptr);
// A long message (system exclusive): counted, and played by the engine. False as above.
bool SynthLongMessage(const std::uint8_t* data, std::size_t length, std::string* reason = nullptr);

struct SynthStatus {
    std::uint64_t received = 0;      // short messages
    std::uint64_t long_received = 0; // long messages
    // The last 32 short messages or fewer, oldest first: upper-case hexadecimal bytes separated
    // by single spaces, status first and as many data bytes as the status takes ("90 3C 64").
    std::vector<std::string> last;
    // Why the record could not be read (then nothing above is known); empty when it was.
    std::string error;
};
SynthStatus ReadSynthStatus();

// Power cycle: everything received is forgotten, and the sound engine ends its notes.
void ResetSynth();

} // namespace card
