#pragma once
// The card's synthesizer made audible: one FluidSynth synth that plays the MIDI ring, follows
// the card's registers (reverb, chorus, equalizer, mixer), its user banks and its emulation,
// and renders through a callback that applies the mixer and writes the capture.
#include "card/enginestate.h"
#include "card/managerstate.h"
#include "card/romnames.h"
#include "programs/awe32engine/effectmap.h"
#include "programs/awe32engine/tonefilter.h"
#include "programs/awe32engine/userbankfont.h"
#include "programs/awe32engine/wavwriter.h"

#include <array>
#include <atomic>
#include <fluidsynth.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

inline constexpr double kSampleRate = 44100.0;
// The synth's own gain with the mixer at its power-on levels (-14 dB master, -14 dB MIDI):
// FluidSynth's usual loudness.
inline constexpr double kReferenceGain = 0.2 / 0.0398107;

class SoundEngine {
public:
    // `period_frames`: the audio period; messages are played one period after their stamp,
    // at their place within the block.
    SoundEngine(card::EngineShared& shared, card::RingReader& reader, int period_frames);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Makes the synth and loads the ROM's SoundFont; false with the reason.
    bool Open(const std::string& soundfont, std::string* reason);
    fluid_settings_t* settings() const { return settings_; }
    fluid_synth_t* synth() const { return synth_; }
    bool StartCapture(const std::string& path, std::string* reason);
    void StopCapture();

    // The audio callback: `len` frames into the (zeroed) buffers.
    int Render(int len, float* left, float* right);
    static int Callback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    // From the control thread: the manager's user banks and emulation.
    void FollowManager();
    std::uint64_t last_activity_ns() const { return last_activity_ns_.load(); }
    std::string mt32_text() const;

private:
    struct Channel {
        int bank = 0;
        int program = 0;
        int nrpn_msb = -1; // -1: no NRPN selected (or an RPN)
        int nrpn_lsb = 0;
        int data_msb = 64;
        int data_lsb = 0;
    };

    void Dispatch(const card::RingMessage& message);
    void ControlChange(int ch, int controller, int value);
    void Select(int ch);
    void SelectAll();
    void ResetChannels();
    void ClearCardNrpn(int ch);
    void FollowRegisters();
    void ApplyReverb(const ReverbSettings& s);
    void ApplyChorus(const ChorusSettings& s);
    void ApplyTone();
    void RenderSpan(float* left, float* right, int offset, int frames);

    card::EngineShared& shared_;
    card::RingReader& reader_;
    int period_frames_;
    std::uint64_t power_cycles_; // as last seen by the audio thread
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int rom_id_ = -1;
    fluid_sfont_t* rom_ = nullptr;
    int mt32_bank_ = -1;

    std::array<Channel, 16> channels_{};
    std::atomic<int> emulation_{0};
    std::atomic<bool> reselect_{true};
    std::mutex banks_mutex_;
    std::map<int, std::unique_ptr<UserBankFont>> banks_;
    std::map<int, std::string> bank_keys_; // what was loaded, to see a change
    std::uint64_t manager_fingerprint_ = 0;

    // Register state as last applied.
    bool registers_known_ = false;
    awe::ReverbParameterBlock reverb_{};
    awe::ChorusParameterBlock chorus_{};
    awe::InitArray engine_words_{};
    EqualizerSetting equalizer_{};
    MixerLevels mixer_{};
    ReverbSettings reverb_settings_{};
    double amplitude_ = 1.0;

    std::array<Shelf, 2> mixer_bass_, mixer_treble_, eq_bass_, eq_treble_;
    Echo echo_;
    bool echo_on_ = false;
    std::vector<float> fx_[4];
    WavWriter capture_;
    std::mutex capture_mutex_;
    std::atomic<std::uint64_t> last_activity_ns_{0};
};

} // namespace engine
