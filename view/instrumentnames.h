#pragma once
// The name a channel strip shows for its instrument: the preset the sound engine plays for it
// (engine::PresetCandidates decides), a loaded user bank's where the bank has one, else the
// ROM's under the card's emulation; on the drum channel the kit.
#include "card/managerstate.h"

#include <string>

namespace view {

// `bank` is the bank-select value the channel's last program change took.
std::string InstrumentLabel(const card::ManagerStatus& card, int channel, int bank, int program);

} // namespace view
