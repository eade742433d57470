// Any bytes as a settings file: reading never fails, and a write to one section leaves every
// value of another section as it was and reads back what was written.
#include "platform/windows/profile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// In a folder of the fuzzer's own: settings are never written where others can write.
struct TempFile {
    std::string folder;
    std::string path;
    ~TempFile() { std::filesystem::remove_all(folder); }
};

TempFile MakeTempFile() {
    std::string folder = (std::filesystem::temp_directory_path() / "fuzz_profile_XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    return {folder, folder + "/fuzz.ini"};
}

const std::string& FilePath() {
    static const TempFile file = MakeTempFile();
    return file.path;
}

std::vector<std::pair<std::string, std::string>> Values(const char* section) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& key : platform::GetPrivateProfileSection(section, FilePath()))
        values.emplace_back(key,
                            platform::GetPrivateProfileString(section, key, "\x01", FilePath()));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The section written to must not be one the input already has, in any case.
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("fuzzsection") != std::string::npos)
        return 0;

    (void)platform::GetPrivateProfileString("General", std::nullopt, "", FilePath());
    (void)platform::ParseProfileInteger(
        platform::GetPrivateProfileString("General", "Port", "", FilePath()), 0);
    const auto before = Values("General");

    if (!platform::WritePrivateProfileString("FuzzSection", "Key", " the value ", FilePath()))
        std::abort();
    if (platform::GetPrivateProfileString("fuzzsection", "KEY", "", FilePath()) != "the value")
        std::abort();
    if (Values("General") != before)
        std::abort();
    if (!platform::WritePrivateProfileString("FuzzSection", std::nullopt, std::nullopt, FilePath()))
        std::abort();
    if (!platform::GetPrivateProfileSection("FuzzSection", FilePath()).empty() ||
        Values("General") != before)
        std::abort();
    return 0;
}
