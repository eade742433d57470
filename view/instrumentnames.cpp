#include "view/instrumentnames.h"

#include "card/romnames.h"
#include "view/channelmodel.h"

namespace view {

std::string InstrumentLabel(const card::ManagerStatus& card, int channel, int bank, int program) {
    if (program < 0 || program > 127 || bank < 0 || bank > 127)
        return {};
    const auto emulation = static_cast<card::Emulation>(card.emulation);
    if (channel == kDrumChannel) {
        const std::string_view kit =
            card::RomDrumKitName(emulation, static_cast<std::uint16_t>(program));
        return kit.empty() ? "Drum kit " + std::to_string(program + 1) : std::string(kit);
    }
    for (const auto& user : card.banks)
        if (user.bank == bank && static_cast<std::size_t>(program) < user.names.size() &&
            !user.names[static_cast<std::size_t>(program)].empty())
            return user.names[static_cast<std::size_t>(program)];
    const std::string_view rom = card::RomInstrumentName(
        emulation, static_cast<std::uint16_t>(bank), static_cast<std::uint16_t>(program));
    return rom.empty() ? "(no instrument)" : std::string(rom);
}

} // namespace view
