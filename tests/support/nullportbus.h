#pragma once
// A port bus that takes every access and answers 0: a card that goes nowhere, for a context or
// a driver state whose card a test does not look at, or whose own cost a benchmark measures.
#include "platform/windows/ports.h"

#include <cstdint>

namespace testsupport {

class NullPortBus final : public platform::PortBus {
public:
    std::uint8_t In8(std::uint16_t) override { return 0; }
    void Out8(std::uint16_t, std::uint8_t) override {}
    std::uint16_t In16(std::uint16_t) override { return 0; }
    void Out16(std::uint16_t, std::uint16_t) override {}
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
};

} // namespace testsupport
