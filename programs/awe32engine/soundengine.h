#pragma once
// The card's synthesizer made audible: one FluidSynth synth that plays the MIDI ring and
// renders through a callback that applies the mixer, the limiter and writes the capture.
//
// Two threads share it. The control loop follows the card (its registers, the manager's user
// banks and emulation) and publishes what it decided: FluidSynth's effects and gain through
// FluidSynth's own calls, the analogue side through a lock-free ring, the bank set through an
// atomic pointer. The audio thread only plays the ring and renders: Render and Callback take
// no lock of ours, allocate nothing, make no system call and touch no file.
#include "card/enginestate.h"
#include "card/managerstate.h"
#include "card/romnames.h"
#include "programs/awe32engine/capturewriter.h"
#include "programs/awe32engine/effectmap.h"
#include "programs/awe32engine/limiter.h"
#include "programs/awe32engine/spscring.h"
#include "programs/awe32engine/tonefilter.h"
#include "programs/awe32engine/userbankfont.h"

#include <array>
#include <atomic>
#include <fluidsynth.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr double kDefaultSampleRate = 44100.0;
// The synth's own gain with the mixer at its power-on levels (-14 dB master, -14 dB MIDI):
// a single piano note at velocity 100 peaks near -18 dBFS, leaving room for a song.
inline constexpr double kReferenceGain = 1.0 / 0.0398107;

// The analogue side of the card as the control loop decided it, for the callback.
struct OutputDecision {
    double rate_hz = kDefaultSampleRate;
    float extra = 1.0f; // the gain beyond FluidSynth's own (it takes at most 10)
    float mute = 1.0f;  // 0: master volume 0, silence
    double mixer_bass_db = 0, mixer_treble_db = 0, eq_bass_db = 0, eq_treble_db = 0;
    bool echo = false;
    bool echo_panning = false;
    double echo_ms = 0, echo_feedback = 0;
    bool limiter = true;
};

class SoundEngine {
public:
    // Control thread, as everything down to Render: not on the audio thread.
    SoundEngine(card::EngineShared& shared, card::RingReader& reader, bool limiter = true);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Makes the synth and loads the ROM's SoundFont; false with the reason.
    bool Open(const std::string& soundfont, std::string* reason);
    fluid_settings_t* settings() const { return settings_; }
    fluid_synth_t* synth() const { return synth_; }
    // The output's sample rate: the synth's (synth.sample-rate, the JACK server's for JACK),
    // looked at again once the driver has opened.
    void FollowDriverRate();
    double sample_rate() const { return rate_.load(); }
    bool StartCapture(const std::string& path, std::string* reason);
    void StopCapture();
    std::string CaptureProblem() const { return capture_.Problem(); }
    std::uint64_t captured_frames() const { return capture_.captured_frames(); }

    // The card's registers (a few hundred reads: every few tens of milliseconds), and the
    // manager's user banks and emulation.
    void FollowRegisters();
    void FollowManager();
    std::uint64_t last_activity_ns() const { return last_activity_ns_.load(); }
    // Control loop (not audio-safe: asks FluidSynth for its voices). With no voice sounding
    // and nothing played since kQuietAfterNs (past any reverb or echo tail), or nothing played
    // at all, the callback gives silence without rendering it until the next message.
    void FollowQuiet(std::uint64_t now_ns);
    static constexpr std::uint64_t kQuietAfterNs = 8'000'000'000;
    int block_frames() const { return block_frames_.load(std::memory_order_relaxed); }
    std::string mt32_text() const;

    // Audio thread (safe): `len` frames into the (zeroed) buffers. Messages are played one
    // period (`len`) after their stamp, at their place within the block.
    int Render(int len, float* left, float* right);
    static int Callback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

private:
    struct Channel {
        int bank = 0;
        int program = 0;
        int nrpn_msb = -1; // -1: no NRPN selected (or an RPN)
        int nrpn_lsb = 0;
        int data_msb = 64;
        int data_lsb = 0;
    };
    // The user banks as the audio thread sees them; never changed once published.
    struct BankSet {
        std::uint64_t version = 0;
        std::map<int, const UserBankFont*> banks;
    };
    template <typename T> struct Retired {
        std::unique_ptr<T> item;
        std::uint64_t renders; // what the audio thread had finished when it was retired
    };

    // Audio thread (safe).
    void Dispatch(const card::RingMessage& message);
    void ControlChange(int ch, int controller, int value);
    void Select(int ch);
    void SelectAll();
    void ResetChannels();
    void ClearCardNrpn(int ch);
    void TakeDecisions();
    void RenderSpan(float* left, float* right, int offset, int frames);

    // Control thread.
    void Publish();
    void PublishBanks();
    void Reclaim();

    card::EngineShared& shared_;
    card::RingReader& reader_;
    std::uint64_t power_cycles_; // as last seen by the audio thread
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int rom_id_ = -1;
    fluid_sfont_t* rom_ = nullptr;
    int mt32_bank_ = -1;
    std::atomic<double> rate_{kDefaultSampleRate};
    const bool limiter_on_;

    // The audio thread's own.
    std::array<Channel, 16> channels_{};
    std::uint64_t banks_seen_ = 0;
    OutputDecision applied_{};
    bool decided_ = false;
    std::array<Shelf, 2> mixer_bass_, mixer_treble_, eq_bass_, eq_treble_;
    Echo echo_;
    Limiter limiter_;
    std::vector<float> fx_[4];

    // Shared between the two.
    std::atomic<int> emulation_{0};
    std::atomic<const BankSet*> bank_set_{nullptr};
    std::atomic<std::uint64_t> renders_{0};
    SpscRing<OutputDecision> decisions_{16};
    std::atomic<std::uint64_t> last_activity_ns_{0};
    // Messages played, written by the audio thread alone; the control loop's verdict names the
    // count it saw (plus one), so a message played since makes the verdict stale.
    std::atomic<std::uint64_t> dispatched_{0};
    std::atomic<std::uint64_t> quiet_after_{0}; // 0: render
    std::atomic<int> block_frames_{0}; // the driver's real period: the last callback's length
    CaptureWriter capture_;

    // The control loop's own.
    std::map<int, std::unique_ptr<UserBankFont>> fonts_;
    std::map<int, std::string> bank_keys_; // what was loaded, to see a change
    std::unique_ptr<BankSet> current_banks_;
    std::vector<Retired<BankSet>> retired_sets_;
    std::vector<Retired<UserBankFont>> retired_fonts_;
    std::uint64_t manager_fingerprint_ = 0;
    bool registers_known_ = false;
    std::uint32_t register_changes_ = 0; // the card's change count when last read
    awe::ReverbParameterBlock reverb_{};
    awe::ChorusParameterBlock chorus_{};
    awe::InitArray engine_words_{};
    EqualizerSetting equalizer_{};
    MixerLevels mixer_{};
    ReverbSettings reverb_settings_{};
    OutputDecision decision_{};
};

} // namespace engine
