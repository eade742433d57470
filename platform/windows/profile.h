#pragma once
// Profile (INI) files with the semantics of the Windows profile functions: sections and keys
// match without regard to case, a bare file name means the Windows directory, every write
// reaches the file at once (atomically, under an advisory lock) and keeps all other lines.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of `key` in `section`, or `def` when missing. With no key: the section's key
// names in file order. Values are trimmed of surrounding blanks; at most `max_len` bytes.
std::string GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                    std::string_view def, const std::string& file,
                                    std::size_t max_len = 255);

// Key names of a section in file order (empty when the section or file is missing).
std::vector<std::string> GetPrivateProfileSection(std::string_view section,
                                                  const std::string& file);

// Writes key = value, creating the file, section or key as needed. A missing value deletes the
// key; a missing key deletes the section. Returns false when the file cannot be written.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& file);

// One write of WritePrivateProfileStrings: key = value, a missing value deletes the key, a
// missing key the section.
struct ProfileWrite {
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;
};

// The writes, in order, to one section under one lock and one replacement of the file: a
// reader sees all of them or none, and a writer waits for the lock once.
bool WritePrivateProfileStrings(std::string_view section, std::span<const ProfileWrite> writes,
                                const std::string& file);

// The integer forms of the settings: "0x"/"0X" or "$" prefix for hexadecimal, else decimal;
// `def` for an empty or unparsable text.
long ParseProfileInteger(std::string_view text, long def);

} // namespace platform
