/*
 * Translates port accesses and effect requests into operations on the ALSA controls of one sound
 * device. A mixer access takes two steps: the index port stores a register number, then the data
 * port reads or writes the control ControlOf finds for it. Effects skip the ports and write
 * controls directly, after uploading a patch when they are custom. Failures are not returned but
 * kept for Problem, and one recursive mutex guards the index and the noted problem.
 */
#include "card/alsacard.h"

#include "card/card.h"
#include "card/emuxdevice.h"
#include "card/emuxpatch.h"

#include <algorithm>
#include <cstring>

namespace card {

namespace {

constexpr std::uint16_t kMixerIndexPort = kBasePort + 0x4;
constexpr std::uint16_t kMixerDataPort = kBasePort + 0x5;

// Left and right registers lead to the same control, so the last write to either is what both read
// back. A register outside the table gives null, which callers treat as absent.
const MixerControl* ControlOf(std::uint8_t reg) {
    for (const MixerControl& c : kMixerControls)
        if (reg == c.left || reg == c.right)
            return &c;
    return nullptr;
}

} // namespace

// The SB16 mixer's controls as ALSA's driver names them.
const std::array<MixerControl, 6> kMixerControls{{
    {0x30, 0x31, "Master Playback Volume", 3},
    {0x32, 0x33, "PCM Playback Volume", 3},
    {0x34, 0x35, "Synth Playback Volume", 3},
    {0x41, 0x42, "Playback Volume", 6}, // the output gain
    {0x44, 0x45, "Tone Control - Treble", 4},
    {0x46, 0x47, "Tone Control - Bass", 4},
}};

int ToneControlValue(int setting) {
    return std::clamp(setting, 0, 11);
}

// Always differs from `current`: the first user mode gives the second; the second, a built-in type
// or -1 gives the first.
int UserEffectMode(long current) {
    return current == kFirstUserEffectMode ? kFirstUserEffectMode + 1 : kFirstUserEffectMode;
}

// controls_ is built from the member device_, not from the parameter, which has been moved from by
// then. This relies on device_ being declared first.
AlsaCard::AlsaCard(std::string device) : device_(std::move(device)), controls_(device_) {}

std::uint8_t AlsaCard::In8(std::uint16_t port) {
    if (port != kMixerDataPort)
        return 0xFF;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const MixerControl* control = ControlOf(mixer_index_);
    const auto value = control ? controls_.Read(control->name) : std::nullopt;
    // Moves the value to the register's upper bits: with a shift of 3, 25 reads as 200. Out8
    // reverses it and drops the low bits, so 0xFF is written as 31 and reads back as 248.
    return value ? static_cast<std::uint8_t>(*value << control->shift) : 0xFF;
}

void AlsaCard::Out8(std::uint16_t port, std::uint8_t value) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (port == kMixerIndexPort) {
        mixer_index_ = value;
        return;
    }
    if (port != kMixerDataPort)
        return;
    if (const MixerControl* control = ControlOf(mixer_index_))
        controls_.Write(control->name, value >> control->shift);
}

// Keeps the mutex locked after returning, so other threads wait while this one sets index and
// data. The mutex is recursive, so In8 and Out8 can lock it again meanwhile. Each call needs one
// EnableInterrupts from the same thread.
void AlsaCard::DisableInterrupts() {
    mutex_.lock();
}

void AlsaCard::EnableInterrupts() {
    mutex_.unlock();
}

std::string AlsaCard::Problem() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // An error of the controls hides the noted problem, of which only the latest is kept.
    return !controls_.Error().empty() ? controls_.Error() : problem_;
}

void AlsaCard::Note(const std::string& problem) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    problem_ = problem;
}

void AlsaCard::SelectReverb(int type) {
    if (!controls_.Write(kReverbModeControl, type))
        Note(device_ + ": \"" + kReverbModeControl + "\" refused " + std::to_string(type));
}

void AlsaCard::SelectChorus(int type) {
    if (!controls_.Write(kChorusModeControl, type))
        Note(device_ + ": \"" + kChorusModeControl + "\" refused " + std::to_string(type));
}

void AlsaCard::LoadUserEffect(const char* control, const std::vector<std::uint8_t>& record,
                              int mode) {
    // Uploaded before it is selected: if the driver refuses the patch, the mode is not switched.
    // The error is a negative errno value, hence the changed sign for strerror.
    const int error = EmuxLoadPatch(device_, record);
    if (error < 0) {
        Note(device_ + ": the user effect for \"" + control +
             "\" was refused: " + std::strerror(-error));
        return;
    }
    if (!controls_.Write(control, mode))
        Note(device_ + ": \"" + control + "\" refused " + std::to_string(mode));
}

void AlsaCard::LoadReverb(const std::array<std::uint16_t, 28>& words) {
    // An unreadable control counts as -1, which picks the first user mode. The same number goes
    // into the patch and the selection, so both mean the same slot.
    const int mode = UserEffectMode(controls_.Read(kReverbModeControl).value_or(-1));
    LoadUserEffect(kReverbModeControl, UserReverbPatch(mode, words), mode);
}

void AlsaCard::LoadChorus(const std::array<std::uint16_t, 3>& words,
                          const std::array<std::uint32_t, 4>& dwords) {
    const int mode = UserEffectMode(controls_.Read(kChorusModeControl).value_or(-1));
    LoadUserEffect(kChorusModeControl, UserChorusPatch(mode, words, dwords), mode);
}

void AlsaCard::SetEqualizer(int bass, int treble) {
    if (!controls_.Write(kBassControl, ToneControlValue(bass)) ||
        !controls_.Write(kTrebleControl, ToneControlValue(treble)))
        Note(device_ + ": the synth's tone controls are missing or refused the setting");
}

std::vector<std::string> AlsaCard::Unexposed() {
    std::vector<std::string> missing;
    for (const MixerControl& c : kMixerControls)
        if (!controls_.Has(c.name))
            missing.push_back(c.name);
    for (const char* name : {kReverbModeControl, kChorusModeControl, kBassControl, kTrebleControl})
        if (!controls_.Has(name))
            missing.push_back(name);
    return missing;
}

} // namespace card
