/*
 * Loads quintaro.drv from the build's system folder, looks up its two exports, and passes each
 * test's messages straight through to them. The constructor throws unless the module and both
 * exports are found, so the other methods call the pointers without checking. Long wraps a byte
 * buffer in a MIDIHDR and goes through Mod.
 */
#include "tests/unit/driver/loadeddriver.h"

#include "tests/support/testwindir.h"

#include <stdexcept>

namespace drivertest {

LoadedDriver::LoadedDriver() {
    const auto path = testsupport::BuiltSystemDir() / "quintaro.drv";
    module_ = platform::LoadLibrary(path.string());
    if (module_ == nullptr)
        throw std::runtime_error("cannot load " + path.string() + ": " + platform::LastLoadError());
    proc_ = reinterpret_cast<platform::DriverProcFn>(
        platform::GetProcAddress(module_, platform::kDriverProcExport));
    mod_ = reinterpret_cast<platform::ModMessageFn>(
        platform::GetProcAddress(module_, platform::kModMessageExport));
    if (proc_ == nullptr || mod_ == nullptr)
        throw std::runtime_error("quintaro.drv lacks an export");
}

LoadedDriver::~LoadedDriver() {
    platform::FreeLibrary(module_);
}

std::uint32_t LoadedDriver::Drv(std::uint16_t message, std::uintptr_t param1,
                                std::uintptr_t param2) {
    return proc_(1, 1, message, param1, param2);
}

std::uint32_t LoadedDriver::Mod(std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2,
                                std::uint16_t device_id) {
    // The device comes first in the export but last in Mod, so that it can be defaulted. The third
    // argument is fixed at 0.
    return mod_(device_id, message, 0, param1, param2);
}

std::uint32_t LoadedDriver::Long(const std::vector<std::uint8_t>& data, platform::MIDIHDR& header) {
    // The header holds just the address, so `data` must outlive the driver's use of it.
    header.lpData = reinterpret_cast<std::uintptr_t>(data.data());
    header.dwBufferLength = static_cast<std::uint32_t>(data.size());
    return Mod(platform::MODM_LONGDATA, reinterpret_cast<std::uintptr_t>(&header), sizeof header);
}

std::uint32_t LoadedDriver::Long(const std::vector<std::uint8_t>& data) {
    platform::MIDIHDR header{};
    return Long(data, header);
}

} // namespace drivertest
