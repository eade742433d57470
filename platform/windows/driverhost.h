#pragma once
// The installable-driver host: one driver loaded from its file and driven through its two
// exports, as the system does for every MIDI driver named in SYSTEM.INI [drivers].
#include "platform/windows/dynlib.h"
#include "platform/windows/mmsystem.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The SYSTEM.INI [drivers] keys of the MIDI output drivers, in device order.
inline constexpr std::array<const char*, 10> kMidiDriverKeys = {
    "midi", "midi1", "midi2", "midi3", "midi4", "midi5", "midi6", "midi7", "midi8", "midi9"};

class InstallableDriver {
public:
    InstallableDriver() = default;
    ~InstallableDriver() { Close(); }
    InstallableDriver(const InstallableDriver&) = delete;
    InstallableDriver& operator=(const InstallableDriver&) = delete;

    // Loads the driver at `path` and sends DRV_LOAD, DRV_ENABLE and DRV_OPEN. False, with the
    // reason in `error`, when the file is missing or cannot be loaded, lacks an export, or the
    // driver answers DRV_LOAD or DRV_OPEN with 0; nothing stays loaded then.
    bool Open(const std::filesystem::path& path, std::string& error);
    // DRV_CLOSE, DRV_DISABLE and DRV_FREE, then unloads. Nothing when not open.
    void Close();
    bool IsOpen() const { return module_ != nullptr; }

    std::uint32_t SendDriverMessage(std::uint16_t message, std::uintptr_t param1,
                                    std::uintptr_t param2) const {
        return proc_(driver_id_, driver_handle_, message, param1, param2);
    }
    std::uint32_t SendModMessage(std::uint16_t device_id, std::uint16_t message,
                                 std::uintptr_t instance, std::uintptr_t param1,
                                 std::uintptr_t param2) const {
        return mod_(device_id, message, instance, param1, param2);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    HMODULE module_ = nullptr;
    DriverProcFn proc_ = nullptr;
    ModMessageFn mod_ = nullptr;
    std::uint32_t driver_id_ = 0;     // DRV_OPEN's answer, passed with every later message
    std::uint16_t driver_handle_ = 0; // ours, unique in the process
};

// The file in SYSTEM/ that a [drivers] value names: the name as written, otherwise the one
// file whose name matches it without regard to case (the names come from Windows habits).
// Empty when there is none.
std::filesystem::path FindSystemFile(const std::string& name);

} // namespace platform
