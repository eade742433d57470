#pragma once
// SBWIN.INI, the card's settings file in the Windows directory, which both MERIDOLA and
// QUINTARO read and write: its file, section and key names, and the key of a user bank.
#include <optional>
#include <string>

namespace sbwin {

inline constexpr const char* kFileName = "SBWIN.INI";

// Sections.
inline constexpr const char* kAwe32 = "AWE32";
inline constexpr const char* kUserBank = "UserBank";
inline constexpr const char* kGeneral = "General";

// Keys of [AWE32].
inline constexpr const char* kTypeVariations = "Type Variations";
inline constexpr const char* kTreble = "Treble";
inline constexpr const char* kBass = "Bass";
inline constexpr const char* kSynthesizer = "Synthesizer";
// Key of [General]: the SoundFont editor's command.
inline constexpr const char* kSbkEdit = "SBKEdit";

// Banks from here on have no key in [UserBank].
inline constexpr int kFirstBankWithoutKey = 100;

// "User07": the [UserBank] key of banks 0 to 99, two decimal digits; nothing for the others.
std::optional<std::string> UserBankKey(int bank);

} // namespace sbwin
