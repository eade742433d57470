#pragma once
// quintaro.drv as the multimedia system has it: loaded from the build's system folder by
// run-time linking and reached only through its two exports. Freed at the end of each test,
// so every test starts from the driver's state at load.
#include "platform/windows/dynlib.h"
#include "platform/windows/mmsystem.h"

#include <cstdint>
#include <vector>

namespace drivertest {

class LoadedDriver {
public:
    LoadedDriver();
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    std::uint32_t Drv(std::uint16_t message, std::uintptr_t param1 = 0, std::uintptr_t param2 = 0);
    std::uint32_t Mod(std::uint16_t message, std::uintptr_t param1 = 0, std::uintptr_t param2 = 0,
                      std::uint16_t device_id = 0);

    // MODM_LONGDATA with `header` pointing at `data`.
    std::uint32_t Long(const std::vector<std::uint8_t>& data, platform::MIDIHDR& header);
    std::uint32_t Long(const std::vector<std::uint8_t>& data);

private:
    platform::HMODULE module_ = nullptr;
    platform::DriverProcFn proc_ = nullptr;
    platform::ModMessageFn mod_ = nullptr;
};

} // namespace drivertest
