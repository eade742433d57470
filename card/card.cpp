#include "card/card.h"

#include "card/virtualcard.h"

namespace card {

namespace {

// The ports the card decodes, reached through the card of the current Windows directory.
class CardBus final : public platform::PortBus {
public:
    std::uint8_t In8(std::uint16_t port) override { return card::In8(port); }
    void Out8(std::uint16_t port, std::uint8_t value) override { card::Out8(port, value); }
    std::uint16_t In16(std::uint16_t port) override { return card::In16(port); }
    void Out16(std::uint16_t port, std::uint16_t value) override { card::Out16(port, value); }
    void DisableInterrupts() override { card::DisableInterrupts(); }
    void EnableInterrupts() override { card::EnableInterrupts(); }
    std::string Problem() override { return card::StateError(); }
};

} // namespace

platform::PortBus& Open() {
    // Stateless: every process's bus reaches the one card through the shared record.
    static CardBus bus;
    return bus;
}

} // namespace card
