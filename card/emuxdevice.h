#pragma once
// The Emux driver's wavetable device of an ALSA card ("Emux WaveTable", hwdep device 2),
// reached through alsa-lib's hwdep calls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace card {

struct EmuxProbe {
    bool found = false;
    std::string reason; // why not, naming the device
};

// Whether control device `card` ("hw:N") has an Emux wavetable.
EmuxProbe ProbeEmux(const std::string& card);
// The first ALSA card that has one; empty, with what was seen in `reasons`, when none has.
std::optional<std::string> FindEmuxCard(std::string& reasons);

// Sends one load-patch record. 0, or the driver's error as a negative errno.
int EmuxLoadPatch(const std::string& card, std::vector<std::uint8_t> record);

} // namespace card
