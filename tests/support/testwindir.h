#pragma once
// A fresh Windows directory for one test: $WINDIR points at a new temporary folder for the
// test's lifetime, so no test ever touches the user's files or another test's.
#include <filesystem>
#include <string>

namespace testsupport {

class TempWindowsDirectory {
public:
    // provision: lay it out like a freshly installed system (SYSTEM.INI, links in SYSTEM/).
    explicit TempWindowsDirectory(bool provision = true);
    ~TempWindowsDirectory();
    TempWindowsDirectory(const TempWindowsDirectory&) = delete;
    TempWindowsDirectory& operator=(const TempWindowsDirectory&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
    std::string old_windir_;
    bool had_windir_ = false;
};

// A new empty temporary folder (removed by the caller or left for the OS).
std::filesystem::path MakeTempFolder(const std::string& stem);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Where the build put the programs, libplatform.so and the drivers.
inline std::filesystem::path BinDir() {
    return MERIDOLA_BIN_DIR;
}
inline std::filesystem::path LibDir() {
    return MERIDOLA_LIB_DIR;
}
inline std::filesystem::path BuiltSystemDir() {
    return MERIDOLA_SYSTEM_DIR;
}

// Runs a program without a shell; returns its exit code and fills its standard output.
int RunProgram(const std::filesystem::path& program, const std::initializer_list<std::string>& args,
               std::string* out = nullptr, std::string* err = nullptr);

} // namespace testsupport
