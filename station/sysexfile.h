#pragma once
// Saving a configuration SysEx message to a .syx file: the one way the effects manager, the
// mixer and the user banks export a setting.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace station {

struct AppContext;

inline constexpr const char* kSysexFilter = "Cakewalk sysex files|*.syx";

// The save dialog for a .syx file, with the keyboard capture off while it is open; nothing
// when the user cancels.
std::optional<std::string> AskSysexFile(AppContext& ctx, const std::string& title,
                                        const std::string& file_name = "*.SYX");

// The message as the file's whole content; false when the file cannot be written (the caller
// decides whether that is reported).
bool WriteSysexFile(const std::string& path, std::span<const std::uint8_t> message);

} // namespace station
