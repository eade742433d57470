#pragma once
// CLOCK_MONOTONIC in nanoseconds: the time base of the card's shared records (power-on, MIDI
// stamps, the engine's start and capture), the same in every process of the machine.
#include <cstdint>

namespace card {

// Safe on the audio thread: no lock, no allocation, no system call (read through the vDSO).
std::uint64_t MonotonicNowNs();

} // namespace card
