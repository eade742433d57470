#include "access/mixerchip.h"

#include "access/emu8000.h"
#include "platform/windows/ports.h"

#include <array>

namespace awe {

namespace {

// The mixer sits on the Sound Blaster base, 0x400 below the EMU8000; taken afresh each time
// so that a new base port applies at once.
std::uint16_t IndexPort() {
    return static_cast<std::uint16_t>(EmuBasePort - 0x400 + 4);
}
std::uint16_t DataPort() {
    return static_cast<std::uint16_t>(EmuBasePort - 0x400 + 5);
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
std::uint8_t ReadRegister(std::uint8_t reg) {
    platform::InterruptsDisabled guard;
    platform::PortOut8(IndexPort(), reg);
    return platform::PortIn8(DataPort());
}

void WriteRegister(std::uint8_t reg, std::uint8_t value) {
    platform::InterruptsDisabled guard;
    platform::PortOut8(IndexPort(), reg);
    platform::PortOut8(DataPort(), value);
}

// Both channels get the same byte, left first.
void WritePair(std::uint8_t left, std::uint8_t value) {
    WriteRegister(left, value);
    WriteRegister(static_cast<std::uint8_t>(left + 1), value);
}

void SetLevel(std::uint8_t left, std::uint8_t level, std::uint8_t max, int shift) {
    // Out of range would spill into the neighbouring bits of the byte: nothing is written.
    if (level > max)
        return;
    WritePair(left, static_cast<std::uint8_t>(level << shift));
}

} // namespace

std::uint8_t MixerGetMaster() {
    return ReadRegister(kMasterLeft) >> kVolumeShift;
}
void MixerSetMaster(std::uint8_t volume) {
    SetLevel(kMasterLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetVoice() {
    return ReadRegister(kVoiceLeft) >> kVolumeShift;
}
void MixerSetVoice(std::uint8_t volume) {
    SetLevel(kVoiceLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetMidi() {
    return ReadRegister(kMidiLeft) >> kVolumeShift;
}
void MixerSetMidi(std::uint8_t volume) {
    SetLevel(kMidiLeft, volume, kVolumeMax, kVolumeShift);
}

std::uint8_t MixerGetTreble() {
    return ReadRegister(kTrebleLeft) >> kToneShift;
}
void MixerSetTreble(std::uint8_t treble) {
    SetLevel(kTrebleLeft, treble, kToneMax, kToneShift);
}

std::uint8_t MixerGetBass() {
    return ReadRegister(kBassLeft) >> kToneShift;
}
void MixerSetBass(std::uint8_t bass) {
    SetLevel(kBassLeft, bass, kToneMax, kToneShift);
}

std::uint8_t MixerGetGain() {
    // Only the right channel is read. The field is bits 7..6; the reserved bits below are
    // ignored so that the result is always one of the four factors.
    return kGainFactors[ReadRegister(kGainRight) >> 6];
}

void MixerSetGain(std::uint8_t factor) {
    int index = factor / 2;
    if (index == 4)
        index = 3;
    // Only the four factors have a register byte.
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return;
    WritePair(kGainLeft, kGainTable[index]);
}

} // namespace awe
