#pragma once
// Port input and output. The bus is a value handed to what uses it: the card's bus when a
// program opens the card, a recording bus in a test.
#include "platform/windows/cardeffects.h"

#include <cstdint>
#include <string>

namespace platform {

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual std::uint8_t In8(std::uint16_t port) = 0;
    virtual void Out8(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint16_t In16(std::uint16_t port) = 0;
    virtual void Out16(std::uint16_t port, std::uint16_t value) = 0;
    virtual void DisableInterrupts() = 0;
    virtual void EnableInterrupts() = 0;
    // Why accesses do not reach the card as they should (it is not on the bus, or its lock is
    // held by a stopped process); empty when they do.
    virtual std::string Problem() { return {}; }
    // The card's effects as whole operations, when its driver keeps the registers to itself;
    // null when they are written as registers through this bus.
    virtual CardEffects* Effects() { return nullptr; }
};

// Processor interrupts disabled for the guard's lifetime; enabled (not restored) at its end.
class InterruptsDisabled {
public:
    explicit InterruptsDisabled(PortBus& bus) : bus_(bus) { bus_.DisableInterrupts(); }
    ~InterruptsDisabled() { bus_.EnableInterrupts(); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    PortBus& bus_;
};

} // namespace platform
