#pragma once
// Which backend runs the card: the virtual card, or a real card that Linux's Emux driver owns,
// reached through alsa-lib. Chosen once a process and Windows directory, from AWE32HW.INI:
//   [Card]
//   Backend=auto|virtual|alsa   (auto when missing; another value: the virtual card, said so)
//   Device=hw:N                 (alsa and auto; without it, the first card that has one)
// auto takes the first ALSA card with an "Emux WaveTable" device, else the virtual card.
#include "card/emuxdevice.h"

#include <functional>
#include <optional>
#include <string>

namespace card {

inline constexpr char kCardSection[] = "Card";

struct BackendSetting {
    std::string backend; // as written
    std::string device;  // as written; empty when not given
};
BackendSetting ReadBackendSetting();

struct BackendChoice {
    std::string backend = "virtual"; // "virtual" or "alsa"
    std::string device;              // the ALSA card, for "alsa"
    std::string reason;              // why this backend (and not the other)
    std::string error;               // Backend=alsa that cannot be had: the card is unusable
};

using EmuxProber = std::function<EmuxProbe(const std::string& device)>;
using EmuxFinder = std::function<std::optional<std::string>(std::string& reasons)>;

// The choice for a setting, with the probes passed in. A pure decision: no file, no device.
BackendChoice DecideBackend(const BackendSetting& setting, const EmuxProber& probe,
                            const EmuxFinder& find);

// The choice for this process's Windows directory, made on first use.
const BackendChoice& CurrentBackend();

} // namespace card
