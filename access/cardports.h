#pragma once
// Where a deliverable reaches the card: the port bus it was given and the EMU base port, from
// which the EMU8000's and the mixer chip's ports are derived. Each deliverable owns one.
#include "platform/windows/ports.h"

#include <cstdint>

namespace awe {

inline constexpr std::uint16_t kDefaultEmuBasePort = 0x620;

class CardPorts {
public:
    explicit CardPorts(platform::PortBus& bus) : bus_(bus) {}
    CardPorts(const CardPorts&) = delete;
    CardPorts& operator=(const CardPorts&) = delete;

    platform::PortBus& Bus() const { return bus_; }
    // MERIDOLA sets it from the Sound Blaster base port + 0x400; QUINTARO never does.
    std::uint16_t EmuBasePort() const { return emu_base_port_; }
    void SetEmuBasePort(std::uint16_t port) { emu_base_port_ = port; }

private:
    platform::PortBus& bus_;
    std::uint16_t emu_base_port_ = kDefaultEmuBasePort;
};

} // namespace awe
