#pragma once
// Program start and wait: a program is started straight from its words, never through a
// shell, so nothing in a setting or a file name is interpreted. The started program is known
// by a small instance handle whose usage count falls to 0 once it has ended.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Start error codes: always below 32, as instance handles are 32 and above.
inline constexpr std::uint16_t kStartOutOfMemory = 0;
inline constexpr std::uint16_t kStartFileNotFound = 2;
inline constexpr std::uint16_t kStartPathNotFound = 3;
inline constexpr std::uint16_t kStartAccessDenied = 5;
inline constexpr std::uint16_t kStartBadFormat = 11;
inline constexpr std::uint16_t kStartFailed = 31; // any other reason
inline constexpr std::uint16_t kFirstInstance = 32;

// Show states (the program may or may not honour them; a desktop decides where windows go).
inline constexpr std::uint16_t kShowNormal = 1;
inline constexpr std::uint16_t kShowMinimized = 2;
inline constexpr std::uint16_t kShow = 5;

// Words of a command line: blanks separate them; a double-quoted stretch keeps its blanks
// (the quotes themselves are dropped). Nothing else is special.
std::vector<std::string> SplitCommandWords(std::string_view command);

// The start error code for a failed start's errno.
std::uint16_t StartErrorFromErrno(int error);

// Starts words[0] (looked up in PATH when it holds no '/') with words[1..] as its arguments.
// Returns the instance handle (32 or above) or a start error code (below 32).
std::uint16_t WinExec(const std::vector<std::string>& words, std::uint16_t show);

// 1 while the program started as `instance` runs, 0 once it has ended or for an unknown
// handle. Each call looks at the program's state without waiting.
int GetModuleUsage(std::uint16_t instance);

// Starts the program at words[0] (a path) with words[1..] detached: in a session of its own,
// with default signal handling, its standard streams on /dev/null and none of the caller's
// other descriptors (a caller's listening socket held by it would outlive the caller). The
// program must fork at once and end its first process, which is waited for here. False when
// it cannot be started.
bool StartDetached(const std::vector<std::string>& words);

} // namespace platform
