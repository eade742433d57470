#include "card/card.h"

#include "card/alsacard.h"
#include "card/backend.h"
#include "card/virtualcard.h"

#include <map>
#include <memory>
#include <mutex>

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
    std::string Problem() override { return VirtualStateError(); }
};

// A card that was asked for and is not there: an empty bus that says why.
class MissingCardBus final : public platform::PortBus {
public:
    explicit MissingCardBus(std::string error) : error_(std::move(error)) {}
    std::uint8_t In8(std::uint16_t) override { return 0xFF; }
    void Out8(std::uint16_t, std::uint8_t) override {}
    std::uint16_t In16(std::uint16_t) override { return 0xFFFF; }
    void Out16(std::uint16_t, std::uint16_t) override {}
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
    std::string Problem() override { return error_; }

private:
    std::string error_;
};

AlsaCard* OpenAlsaCard() {
    const BackendChoice& choice = CurrentBackend();
    if (choice.backend != "alsa")
        return nullptr;
    static std::mutex mutex;
    // Never freed: a bus handed out stays valid for the rest of the process.
    static auto* cards = new std::map<std::string, std::unique_ptr<AlsaCard>>();
    std::lock_guard<std::mutex> guard(mutex);
    auto& card = (*cards)[choice.device];
    if (!card)
        card = std::make_unique<AlsaCard>(choice.device);
    return card.get();
}

} // namespace

platform::PortBus& Open() {
    const BackendChoice& choice = CurrentBackend();
    if (!choice.error.empty()) {
        static std::mutex mutex;
        static auto* missing = new std::map<std::string, std::unique_ptr<MissingCardBus>>();
        std::lock_guard<std::mutex> guard(mutex);
        auto& bus = (*missing)[choice.error];
        if (!bus)
            bus = std::make_unique<MissingCardBus>(choice.error);
        return *bus;
    }
    if (AlsaCard* alsa = OpenAlsaCard())
        return *alsa;
    // Stateless: every process's bus reaches the one card through the shared record.
    static CardBus bus;
    return bus;
}

std::string StateError() {
    const BackendChoice& choice = CurrentBackend();
    if (!choice.error.empty())
        return choice.error;
    if (AlsaCard* alsa = OpenAlsaCard())
        return alsa->Problem();
    return VirtualStateError();
}

BackendStatus ReadBackendStatus() {
    const BackendChoice& choice = CurrentBackend();
    BackendStatus status{
        choice.backend, choice.device, choice.error.empty() ? choice.reason : choice.error, {}};
    if (AlsaCard* alsa = OpenAlsaCard())
        status.unexposed = alsa->Unexposed();
    return status;
}

} // namespace card
