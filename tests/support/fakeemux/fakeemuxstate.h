#pragma once
// The fake Emux card's state: one plain record in the file $FAKE_EMUX_STATE, shared by the
// hwdep fake, the control plugin (in whichever process opens the card) and the test reading it.
#include <array>
#include <cstdint>
#include <type_traits>

namespace fakeemux {

inline constexpr int kModes = 32;
inline constexpr int kUserModes = 8; // modes 8..31 are the user's

// The mixer's and synth's controls, in the order of kControls (fakeemuxctl.cpp).
enum Control {
    Master,
    Pcm,
    Synth,
    Gain,
    Treble,
    Bass,
    ReverbMode,
    ChorusMode,
    SynthBass,
    SynthTreble,
    kControlCount
};

struct State {
    std::int32_t holder_pid; // who has the hwdep device open, 0 nobody
    std::int32_t values[kControlCount];
    std::uint32_t reverb_defined; // bit n: user reverb n uploaded
    std::uint32_t chorus_defined;
    std::int32_t playing_reverb; // the mode whose parameters the chip plays
    std::int32_t playing_chorus;
    std::uint16_t user_reverb[kModes][28];
    std::uint8_t user_chorus[kModes][16];
    std::uint32_t uploads;
    // The SoundFont patch protocol (fakeemuxfont.h).
    std::int32_t patch_pid;             // who holds the open patch, 0 nobody
    std::uint8_t font_voices[128][128]; // voices of each bank's instrument in the open font
    std::uint32_t fonts;                // patches closed
    std::uint32_t voices;               // voice records kept, in all fonts
    std::uint32_t samples;              // samples loaded
};
static_assert(std::is_trivially_copyable_v<State>);

// Reads the record (the card after its driver's initialisation when there is none), lets
// `change` edit it and writes it back, all under the file's lock.
void Update(void (*change)(State&, void*), void* context);
State Read();

} // namespace fakeemux
