#pragma once
// The profile class: one object per settings file, nothing cached, one value at a time.
#include <string>
#include <vector>

namespace platform {

class TIniFile {
public:
    explicit TIniFile(std::string file_name); // bare name: the Windows directory
    const std::string& FileName() const { return file_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    long ReadInteger(const std::string& section, const std::string& key, long def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    std::vector<std::string> ReadSection(const std::string& section) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    std::string file_;
};

} // namespace platform
