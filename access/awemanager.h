#pragma once
// The binding of the card maker's manager library AWEMAN.DLL, loaded at run time. MERIDOLA's
// build reports each failure with its message box; QUINTARO's build (AWE_SILENT) shows nothing.
// Not re-entrant: one parameter block and one instrument request serve every call.
#include <cstdint>
#include <functional>
#include <string>

namespace awe {

extern std::uint32_t AweLastResult;

bool AweOpen();
// After a call that failed because the card cannot be reached (AweLastResult is
// kAweResultNoCard): the library's reason, naming the file and the system's error; else empty.
// MERIDOLA's build shows it once, with the first such failure's box, and no box for the
// failures of the same cause after it (until the next AweOpen).
std::string AweUnreachableReason();
void AweClose();
// After a refusal (not for a card out of reach, which has its reason) `explain` may give the
// cause, shown on the box's second line; the binding's last result stays the load's.
void AweLoadBank(std::uint16_t bank, const std::string& file_name,
                 const std::function<std::string()>& explain = {});
std::uint16_t AweGetEmulation();
void AweSetEmulation(std::uint16_t index);
void AweClearUserBank(std::uint16_t bank);
#ifndef AWE_SILENT
void AweGetDramInfo(std::int32_t& total, std::int32_t& free);
std::string AweGetBankInfo(std::uint16_t bank);
std::string AweGetInstrumentName(std::uint16_t bank, std::uint16_t program);
void AweSendMidi(std::uint32_t message);
#endif

} // namespace awe
