#pragma once
// What QUINTARO does with one long-message buffer: a configuration SysEx message is applied to
// the card and recorded in SBWIN.INI; anything else is ignored.
#include "drivers/quintaro/driverstate.h"
#include "sysex/sbwinini.h"

#include <cstdint>

namespace quintaro {

// The card's settings file, a bare name: it lies in the Windows directory.
inline constexpr const char* kSettingsFile = sbwin::kFileName;

// `data` may be null; nothing outside `data`'s first `length` bytes is read. The manager
// library is opened for the message that needs it and closed after it, and shows nothing.
// Throws std::runtime_error with the reason when the card could not be reached or SBWIN.INI
// not written; what could be applied is applied all the same.
void ApplyConfigBuffer(DriverState& driver, const std::uint8_t* data, std::uint32_t length);

} // namespace quintaro
