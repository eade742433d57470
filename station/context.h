#pragma once
// The state that the groups of the main window share. Each group gets the context by
// reference; a test builds one of its own and hands it to the group under test.
#include "access/awemanager.h"
#include "access/cardports.h"
#include "access/effectsengine.h"
#include "access/errorreporter.h"
#include "platform/windows/inifile.h"
#include "platform/windows/ports.h"
#include "station/midiout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace station {

class TfrmEfx;

inline constexpr int kUpperManual = 0;
inline constexpr int kLowerManual = 1;

inline constexpr int kPrograms = 128;

inline constexpr int kControllerCount = 7;
inline constexpr int kNrpnCount = 27;

// The defaults of the controller list's entries: volume, pan, pedal, modulation, expression,
// reverb, chorus.
inline constexpr std::array<std::uint8_t, kControllerCount> kDefaultControllerValues{100, 64, 0, 0,
                                                                                     127, 0,  0};

// One manual of the PC-keyboard piano.
struct ManualSettings {
    std::int16_t Channel = 0; // MIDI channel - 1
    std::int16_t Octave = 5;
    std::int16_t Velocity = 100;
    std::uint8_t BendRange = 2; // semitones
    std::int16_t PitchBend = 8192;
    std::array<std::uint8_t, kControllerCount> ControllerValues = kDefaultControllerValues;
    std::array<std::int16_t, kNrpnCount> NrpnValues{};
};

struct AppContext {
    // `bus`: the card's, as the start opened it (a test's own bus in a test).
    AppContext(MidiOutput& midi, platform::PortBus& bus)
        : Midi(midi), Card(bus), Effects(Card), Manager(ManagerReporter) {}
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The one sender of every MIDI message, with its route.
    MidiOutput& Midi;

    // The card's ports with the EMU base port, MERIDOLA's effects engine (the current custom
    // reverb and chorus blocks, the equalizer array) and its manager binding, whose failures
    // are message boxes.
    awe::CardPorts Card;
    awe::EffectsEngine Effects;
    awe::MessageBoxReporter ManagerReporter;
    awe::AweManager Manager;

    std::array<ManualSettings, 2> Manuals{};
    int SelectedManual = kUpperManual;

    // The keyboard capture switch, and the check box it follows (installed by the group that
    // owns the check box; unset means "off").
    bool CaptureKeys = false;
    std::function<bool()> CaptureCheckBoxChecked;
    // Ends the notes of the keys still held (installed by the key hook; unset: nothing).
    std::function<void()> ReleaseHeldKeys;

    // The two profiles, open from their start-up step to their shut-down step.
    std::optional<platform::TIniFile> SbwinIni;
    std::optional<platform::TIniFile> MeridolaIni;
    std::string ProgramDir; // with a trailing '/'

    bool StartFailed = false;
    bool ShowHints = true;

    // The names of the 28 custom reverb parameters, from MERIDOLA.INI.
    std::vector<std::string> ReverbParameterNames;
    // The selections of the reverb and chorus variation lists.
    int ReverbVariation = 0;
    int ChorusVariation = 0;
    // The MIDI digital equalizer settings, 0..11.
    int EqTreble = 6;
    int EqBass = 6;
    // Sound memory in the manager's units after the division (kilobytes).
    std::int32_t DramTotal = 0;
    std::int32_t DramFree = 0;
    // The user bank the user banks group shows (its spin edit, 1..127).
    int UserBank = 1;
    // The bank browser's folder from the settings.
    std::string SbkPath;

    // --- effects manager ---
    // The name dialog of effect variations and mixer presets, created hidden at start-up and
    // reused; owned by the main window.
    TfrmEfx* frmEfx = nullptr;
    // --- end of effects manager ---

    // --- user banks ---
    // The count of the selected user bank's instruments in its label, and the sound memory
    // gauge from DramTotal and DramFree; installed by the user banks group (unset: nothing).
    std::function<void()> ShowInstrumentCount;
    std::function<void()> ShowMemoryGauge;
    // --- end of user banks ---

    // --- instruments ---
    // Rebuilds both instrument lists and the user bank's instrument count; installed by the
    // instruments group (unset: nothing).
    std::function<void()> RefreshInstruments;
    // --- end of instruments ---
};

// Capture off: a key held now is released where the hook no longer listens, so its note ends
// here.
inline void CaptureOff(AppContext& ctx) {
    ctx.CaptureKeys = false;
    if (ctx.ReleaseHeldKeys)
        ctx.ReleaseHeldKeys();
}

// Capture back to the check box's state.
inline void RestoreCapture(AppContext& ctx) {
    if (ctx.CaptureCheckBoxChecked && ctx.CaptureCheckBoxChecked())
        ctx.CaptureKeys = true;
    else
        CaptureOff(ctx);
}

// Capture off for a scope in which the user types into a dialog; back to the check box after.
class CaptureSuspended {
public:
    explicit CaptureSuspended(AppContext& ctx) : ctx_(ctx) { CaptureOff(ctx_); }
    ~CaptureSuspended() { RestoreCapture(ctx_); }
    CaptureSuspended(const CaptureSuspended&) = delete;
    CaptureSuspended& operator=(const CaptureSuspended&) = delete;

private:
    AppContext& ctx_;
};

} // namespace station
