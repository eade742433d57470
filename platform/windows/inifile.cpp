#include "platform/windows/inifile.h"

#include "platform/windows/profile.h"

namespace platform {

TIniFile::TIniFile(std::string file_name) : file_(std::move(file_name)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    return GetPrivateProfileString(section, key, def, file_);
}

long TIniFile::ReadInteger(const std::string& section, const std::string& key, long def) const {
    return ParseProfileInteger(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    return GetPrivateProfileSection(section, file_);
}

// A write that fails (a read-only file, a full disk) leaves the setting as it was; the
// program carries on, as the system's own profile class did.
void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    WritePrivateProfileString(section, key, value, file_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

} // namespace platform
