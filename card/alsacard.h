#pragma once
// The real card, owned by Linux's Emux driver, as a port bus. The mixer chip's ports are decoded
// into the card's ALSA mixer controls; the EMU8000's ports reach nothing (the driver alone
// writes the chip: they read 0xFFFF and swallow writes), and the effects engine reaches the
// card's effects as whole operations (platform::CardEffects):
// - the built-in reverb and chorus types are the controls "Reverb Mode" and "Chorus Mode";
// - a custom variation is uploaded as a user effect into mode 8 or 9, whichever is not the
//   current one (so that selecting it is always a change the driver applies), then selected;
// - the equalizer is "Synth Tone Control - Bass" and "- Treble" (ToneControlValue).
// A mixer register this card's ALSA mixer has no control for reads 0xFF and swallows writes.
#include "card/alsacontrols.h"
#include "platform/windows/ports.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace card {

// The mixer registers (left and right) of one ALSA control, and the bits its value takes.
struct MixerControl {
    std::uint8_t left;
    std::uint8_t right;
    const char* name;
    int shift;
};
extern const std::array<MixerControl, 6> kMixerControls;

inline constexpr char kReverbModeControl[] = "Reverb Mode";
inline constexpr char kChorusModeControl[] = "Chorus Mode";
inline constexpr char kBassControl[] = "Synth Tone Control - Bass";
inline constexpr char kTrebleControl[] = "Synth Tone Control - Treble";

// The driver's tone control value for an equalizer setting. The driver's twelve steps (-12, -8,
// -6, -4, -2, 0, +2 ... +12 dB) are the twelve shelves of the card's equalizer that the
// settings 0..11 select (5 flat in both), so the nearest step is the setting itself; settings
// outside 0..11 take the nearest end.
int ToneControlValue(int setting);

// The user mode a custom effect is uploaded into while `current` is selected.
int UserEffectMode(long current);

class AlsaCard final : public platform::PortBus, public platform::CardEffects {
public:
    explicit AlsaCard(std::string device);

    std::uint8_t In8(std::uint16_t port) override;
    void Out8(std::uint16_t port, std::uint8_t value) override;
    std::uint16_t In16(std::uint16_t) override { return 0xFFFF; }
    void Out16(std::uint16_t, std::uint16_t) override {}
    void DisableInterrupts() override;
    void EnableInterrupts() override;
    std::string Problem() override;
    platform::CardEffects* Effects() override { return this; }

    void SelectReverb(int type) override;
    void SelectChorus(int type) override;
    void LoadReverb(const std::array<std::uint16_t, 28>& words) override;
    void LoadChorus(const std::array<std::uint16_t, 3>& words,
                    const std::array<std::uint32_t, 4>& dwords) override;
    void SetEqualizer(int bass, int treble) override;

    // The chip's controls this card's ALSA mixer lacks, by ALSA name.
    std::vector<std::string> Unexposed();

private:
    void LoadUserEffect(const char* control, const std::vector<std::uint8_t>& record, int mode);
    void Note(const std::string& problem);

    std::string device_;
    AlsaControls controls_;
    std::recursive_mutex mutex_; // "interrupts disabled": index and data as one operation
    std::uint8_t mixer_index_ = 0;
    std::string problem_;
};

} // namespace card
