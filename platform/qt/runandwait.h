#pragma once
// Starts a program and keeps the application's event loop running until the program ends, so
// the windows keep redrawing and answering meanwhile.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The start error code (below 32) when the start failed; 32 once the program has ended, or
// when the application was told to quit while waiting.
std::uint16_t RunAndWait(const std::vector<std::string>& words, std::uint16_t show);

} // namespace platform
