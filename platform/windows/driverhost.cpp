/*
 * Loads an installable driver, leads it through its opening and closing messages, and supplies
 * default answers for a driver's own procedure. Open takes the steps in order (library, both
 * exports, DRV_LOAD, DRV_ENABLE, DRV_OPEN) and undoes those already taken when one fails. The
 * members are filled after the last step has succeeded, so a failed Open leaves the object closed.
 */
#include "platform/windows/driverhost.h"

#include "platform/windows/textcase.h"
#include "platform/windows/windir.h"

#include <atomic>
#include <cctype>
#include <system_error>

namespace platform {

namespace {
std::atomic<std::uint16_t> next_driver_handle{1};
} // namespace

bool InstallableDriver::Open(const std::filesystem::path& path, std::string& error) {
    // A driver already open here is closed first, even if the new one then fails to load.
    Close();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "file not found";
        return false;
    }
    HMODULE module = LoadLibrary(path.string());
    if (module == nullptr) {
        error = "cannot be loaded: " + LastLoadError();
        return false;
    }
    auto proc = reinterpret_cast<DriverProcFn>(GetProcAddress(module, kDriverProcExport));
    auto mod = reinterpret_cast<ModMessageFn>(GetProcAddress(module, kModMessageExport));
    if (proc == nullptr || mod == nullptr) {
        error = std::string("lacks the export ") +
                (proc == nullptr ? kDriverProcExport : kModMessageExport);
        FreeLibrary(module);
        return false;
    }
    // The 16-bit counter wraps after 65535 and would hand out 0; the call that draws 0 takes the
    // next number, 1.
    std::uint16_t handle = next_driver_handle.fetch_add(1);
    if (handle == 0)
        handle = next_driver_handle.fetch_add(1);
    // Until DRV_OPEN answers, the driver identifier is 0.
    if (proc(0, handle, DRV_LOAD, 0, 0) == 0) {
        error = "refused to load";
        FreeLibrary(module);
        return false;
    }
    proc(0, handle, DRV_ENABLE, 0, 0);
    const std::uint32_t id = proc(0, handle, DRV_OPEN, 0, 0);
    if (id == 0) {
        error = "refused to open";
        // Load and enable were accepted but open was not, so DRV_CLOSE is left out of the way
        // back.
        proc(0, handle, DRV_DISABLE, 0, 0);
        proc(0, handle, DRV_FREE, 0, 0);
        FreeLibrary(module);
        return false;
    }
    path_ = path;
    module_ = module;
    proc_ = proc;
    mod_ = mod;
    driver_id_ = id;
    driver_handle_ = handle;
    return true;
}

void InstallableDriver::Close() {
    if (module_ == nullptr)
        return;
    proc_(driver_id_, driver_handle_, DRV_CLOSE, 0, 0);
    proc_(driver_id_, driver_handle_, DRV_DISABLE, 0, 0);
    proc_(driver_id_, driver_handle_, DRV_FREE, 0, 0);
    // proc_ and mod_ point into the module, so the three messages must be sent before it is
    // unloaded.
    FreeLibrary(module_);
    module_ = nullptr;
    proc_ = nullptr;
    mod_ = nullptr;
    driver_id_ = 0;
    driver_handle_ = 0;
}

std::filesystem::path FindSystemFile(const std::string& name) {
    // A value with a slash, or a dot name, would lead out of the system folder or name the folder
    // itself.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::filesystem::path found = FindFileIgnoringCase(SystemDirectory(), name);
    std::error_code ec;
    return std::filesystem::exists(found, ec) ? found : std::filesystem::path{};
}

std::uint32_t DrvDefDriverProc(std::uint32_t, std::uint16_t, std::uint16_t message, std::uintptr_t,
                               std::uintptr_t) {
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
        // Not 0, because InstallableDriver::Open reads a 0 from DRV_LOAD or DRV_OPEN as a refusal.
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0; // no configuration offered
    case DRV_CONFIGURE:
        return DRVCNF_CANCEL;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_OK;
    default:
        return 0;
    }
}

} // namespace platform
