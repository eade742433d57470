/*
 * Declares the driver's two entry points and holds the fixed texts that its load, capability and
 * about-box code hands to the system.
 */
#pragma once
// QUINTARO's two exports, as the multimedia system finds them by name in quintaro.drv.
#include <cstdint>

// C linkage keeps the names unmangled, so a lookup by name finds them, and default visibility
// keeps them exported even in a build that hides symbols.
#define QUINTARO_EXPORT extern "C" __attribute__((visibility("default")))

QUINTARO_EXPORT std::uint32_t DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle,
                                         std::uint16_t message, std::uintptr_t param1,
                                         std::uintptr_t param2);
QUINTARO_EXPORT std::uint32_t MODMESSAGE(std::uint16_t device_id, std::uint16_t message,
                                         std::uintptr_t instance, std::uintptr_t param1,
                                         std::uintptr_t param2);

namespace quintaro {

inline constexpr const char* kDriverFileName = "quintaro.drv";
inline constexpr const char* kDriverDescription = "AWE32 User SysEx interface";
inline constexpr const char* kProductName = "Quintaro";
inline constexpr const char* kAboutText = "Quintaro version 1.0 beta";
inline constexpr const char* kAboutCaption = "Driver information";

} // namespace quintaro
