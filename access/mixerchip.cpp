#include "access/mixerchip.h"

#include <array>

namespace awe {

namespace {

// The mixer sits on the Sound Blaster base, 0x400 below the EMU8000; taken afresh each time
// so that a new base port applies at once.
std::uint16_t IndexPort(const CardPorts& ports) {
    return static_cast<std::uint16_t>(ports.EmuBasePort() - 0x400 + 4);
}
std::uint16_t DataPort(const CardPorts& ports) {
    return static_cast<std::uint16_t>(ports.EmuBasePort() - 0x400 + 5);
}

constexpr std::uint8_t kMasterLeft = 0x30;
constexpr std::uint8_t kVoiceLeft = 0x32;
constexpr std::uint8_t kMidiLeft = 0x34;
constexpr std::uint8_t kGainLeft = 0x41;
constexpr std::uint8_t kGainRight = 0x42;
constexpr std::uint8_t kTrebleLeft = 0x44;
constexpr std::uint8_t kBassLeft = 0x46;

// Volumes live in bits 7..3, treble and bass in bits 7..4, the gain in bits 7..6.
constexpr int kVolumeShift = 3;
constexpr int kToneShift = 4;
constexpr std::uint8_t kVolumeMax = 31;
constexpr std::uint8_t kToneMax = 15;

// Output gain register byte by index; the index is the factor / 2, with factor 8 at 3.
constexpr std::array<std::uint8_t, 4> kGainTable{0x00, 0x40, 0x80, 0xC0};
constexpr std::array<std::uint8_t, 4> kGainFactors{1, 2, 4, 8};

// The index and the data access are one operation: another program's index write between
// them would move the byte to another register.
std::uint8_t ReadRegister(const CardPorts& ports, std::uint8_t reg) {
    platform::InterruptsDisabled guard(ports.Bus());
    ports.Bus().Out8(IndexPort(ports), reg);
    return ports.Bus().In8(DataPort(ports));
}

void WriteRegister(const CardPorts& ports, std::uint8_t reg, std::uint8_t value) {
    platform::InterruptsDisabled guard(ports.Bus());
    ports.Bus().Out8(IndexPort(ports), reg);
    ports.Bus().Out8(DataPort(ports), value);
}

// Both channels get the same byte, left first.
void WritePair(const CardPorts& ports, std::uint8_t left, std::uint8_t value) {
    WriteRegister(ports, left, value);
    WriteRegister(ports, static_cast<std::uint8_t>(left + 1), value);
}

void SetLevel(const CardPorts& ports, std::uint8_t left, std::uint8_t level, std::uint8_t max,
              int shift) {
    // Out of range would spill into the neighbouring bits of the byte: nothing is written.
    if (level > max)
        return;
    WritePair(ports, left, static_cast<std::uint8_t>(level << shift));
}

} // namespace

std::uint8_t MixerGetMaster(const CardPorts& ports) {
    return ReadRegister(ports, kMasterLeft) >> kVolumeShift;
}
void MixerSetMaster(const CardPorts& ports, std::uint8_t volume) {
    SetLevel(ports, kMasterLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetVoice(const CardPorts& ports) {
    return ReadRegister(ports, kVoiceLeft) >> kVolumeShift;
}
void MixerSetVoice(const CardPorts& ports, std::uint8_t volume) {
    SetLevel(ports, kVoiceLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetMidi(const CardPorts& ports) {
    return ReadRegister(ports, kMidiLeft) >> kVolumeShift;
}
void MixerSetMidi(const CardPorts& ports, std::uint8_t volume) {
    SetLevel(ports, kMidiLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetTreble(const CardPorts& ports) {
    return ReadRegister(ports, kTrebleLeft) >> kToneShift;
}
void MixerSetTreble(const CardPorts& ports, std::uint8_t treble) {
    SetLevel(ports, kTrebleLeft, treble, kToneMax, kToneShift);
}

std::uint8_t MixerGetBass(const CardPorts& ports) {
    return ReadRegister(ports, kBassLeft) >> kToneShift;
}
void MixerSetBass(const CardPorts& ports, std::uint8_t bass) {
    SetLevel(ports, kBassLeft, bass, kToneMax, kToneShift);
}

std::uint8_t MixerGetGain(const CardPorts& ports) {
    // Only the right channel is read. The field is bits 7..6; the reserved bits below are
    // ignored so that the result is always one of the four factors.
    return kGainFactors[ReadRegister(ports, kGainRight) >> 6];
}

void MixerSetGain(const CardPorts& ports, std::uint8_t factor) {
    int index = factor / 2;
    if (index == 4)
        index = 3;
    // Only the four factors have a register byte.
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return;
    WritePair(ports, kGainLeft, kGainTable[index]);
}

} // namespace awe
