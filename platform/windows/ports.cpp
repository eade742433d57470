/*
 * Gives callers one process-wide port bus: the sound card's, whose methods forward to the card
 * functions, unless SetPortBus has installed another. Only the bare pointer is stored, so whoever
 * installs a bus keeps it alive while callers may still hold the reference Ports returned.
 */
#include "platform/windows/ports.h"

#include "card/virtualcard.h"

#include <atomic>

namespace platform {

namespace {

// The Sound Blaster in the machine.
class CardBus final : public PortBus {
public:
    std::uint8_t In8(std::uint16_t port) override { return card::In8(port); }
    void Out8(std::uint16_t port, std::uint8_t value) override { card::Out8(port, value); }
    std::uint16_t In16(std::uint16_t port) override { return card::In16(port); }
    void Out16(std::uint16_t port, std::uint16_t value) override { card::Out16(port, value); }
    void DisableInterrupts() override { card::DisableInterrupts(); }
    void EnableInterrupts() override { card::EnableInterrupts(); }
    std::string Problem() override { return card::StateError(); }
};

CardBus g_card_bus;
std::atomic<PortBus*> g_bus{nullptr};

} // namespace

PortBus& Ports() {
    PortBus* bus = g_bus.load(std::memory_order_acquire);
    // Null stands for the card, so SetPortBus(nullptr) goes back to it.
    return bus ? *bus : g_card_bus;
}

void SetPortBus(PortBus* bus) {
    g_bus.store(bus, std::memory_order_release);
}

} // namespace platform
