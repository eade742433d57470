#pragma once
// The Sound Blaster 16 mixer chip, at the EMU base port - 0x400 + 4 (index) and + 5 (data).
#include "access/cardports.h"

#include <cstdint>

namespace awe {

std::uint8_t MixerGetMaster(const CardPorts& ports);
void MixerSetMaster(const CardPorts& ports, std::uint8_t volume);
std::uint8_t MixerGetVoice(const CardPorts& ports);
void MixerSetVoice(const CardPorts& ports, std::uint8_t volume);
std::uint8_t MixerGetMidi(const CardPorts& ports);
void MixerSetMidi(const CardPorts& ports, std::uint8_t volume);
std::uint8_t MixerGetTreble(const CardPorts& ports);
void MixerSetTreble(const CardPorts& ports, std::uint8_t treble);
std::uint8_t MixerGetBass(const CardPorts& ports);
void MixerSetBass(const CardPorts& ports, std::uint8_t bass);
std::uint8_t MixerGetGain(const CardPorts& ports);
void MixerSetGain(const CardPorts& ports, std::uint8_t factor);

} // namespace awe
