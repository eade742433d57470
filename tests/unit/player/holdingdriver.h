#pragma once
// The holding test driver: a MIDI output device ("Holding") that keeps every long-message
// buffer until the test or a reset gives it back, as a slow device would. The test loads the
// same file to reach it.
#include <cstddef>
#include <cstdint>

extern "C" {
// Forgets what came; the device holds nothing.
using HoldingDriverClearFn = void (*)();
// Waits (a few seconds at most) until a buffer is held, or until `message` (nonzero) has come
// as a short message; false if it never did.
using HoldingDriverAwaitFn = bool (*)(std::uint32_t message);
using HoldingDriverHoldsFn = bool (*)();
// Hands the held buffer back done, as the device does when it has sent it.
using HoldingDriverGiveBackFn = void (*)();
// How often `message` came as a short message.
using HoldingDriverCountFn = std::size_t (*)(std::uint32_t message);
}
