#pragma once
// What one loaded QUINTARO holds for its run: the card it reaches, always at the standard EMU
// base port 0x620 whatever its host uses, its effects engine (its current custom blocks, zero
// at load, and its equalizer array), and the reporter its manager calls get: a silent one, as a
// driver inside someone else's program shows nothing. The host's own state is another object.
#include "access/cardports.h"
#include "access/effectsengine.h"
#include "access/errorreporter.h"
#include "platform/windows/ports.h"

namespace quintaro {

class DriverState {
public:
    explicit DriverState(platform::PortBus& bus) : ports(bus), effects(ports) {}
    DriverState(const DriverState&) = delete;
    DriverState& operator=(const DriverState&) = delete;

    awe::CardPorts ports;
    awe::EffectsEngine effects;
    awe::SilentReporter reporter;
};

} // namespace quintaro
