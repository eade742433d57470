#pragma once
// The Sound Blaster 16 mixer chip, at the EMU base port - 0x400 + 4 (index) and + 5 (data).
#include <cstdint>

namespace awe {

std::uint8_t MixerGetMaster();
void MixerSetMaster(std::uint8_t volume);
std::uint8_t MixerGetVoice();
void MixerSetVoice(std::uint8_t volume);
std::uint8_t MixerGetMidi();
void MixerSetMidi(std::uint8_t volume);
std::uint8_t MixerGetTreble();
void MixerSetTreble(std::uint8_t treble);
std::uint8_t MixerGetBass();
void MixerSetBass(std::uint8_t bass);
std::uint8_t MixerGetGain();
void MixerSetGain(std::uint8_t factor);

} // namespace awe
