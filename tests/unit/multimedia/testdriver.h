#pragma once
// The recording test driver: a MIDI output driver that keeps every call of its two exports,
// with the arguments, for a test to read back. The test loads the same file itself, so the
// records outlive the host's unloading of the driver.
#include <cstddef>
#include <cstdint>

struct TestDriverCall {
    char entry;                  // 'D' DRIVERPROC, 'M' MODMESSAGE
    std::uint32_t id;            // driver identifier, or device ID
    std::uint16_t driver_handle; // DRIVERPROC only
    std::uint16_t message;
    std::uintptr_t instance; // MODMESSAGE only
    std::uintptr_t param1;
    std::uintptr_t param2;
};

// The instance value the driver leaves at MODM_OPEN for device d: this base + d.
inline constexpr std::uintptr_t kTestDriverInstanceBase = 0xD0;
// The driver's identifier: DRV_OPEN's answer.
inline constexpr std::uint32_t kTestDriverId = 0x5A5A;
