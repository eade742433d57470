#pragma once
// Port input and output. The bus behind it is the card in the machine; tests put a
// recording bus in its place.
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
};

// The bus in use: the one set with SetPortBus, otherwise the machine's own.
PortBus& Ports();
// Replaces the bus for this process; nullptr gives the machine's own back.
void SetPortBus(PortBus* bus);

inline std::uint8_t PortIn8(std::uint16_t port) {
    return Ports().In8(port);
}
inline void PortOut8(std::uint16_t port, std::uint8_t value) {
    Ports().Out8(port, value);
}
inline std::uint16_t PortIn16(std::uint16_t port) {
    return Ports().In16(port);
}
inline void PortOut16(std::uint16_t port, std::uint16_t value) {
    Ports().Out16(port, value);
}

// Processor interrupts disabled for the guard's lifetime; enabled (not restored) at its end.
class InterruptsDisabled {
public:
    InterruptsDisabled() : bus_(Ports()) { bus_.DisableInterrupts(); }
    ~InterruptsDisabled() { bus_.EnableInterrupts(); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    PortBus& bus_;
};

} // namespace platform
