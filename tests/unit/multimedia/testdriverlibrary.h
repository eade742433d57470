#pragma once
// The test's side of the recording test driver.
#include "tests/unit/multimedia/testdriver.h"

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
using TestDriverSetupFn = void (*)(std::uint32_t devices, std::uint32_t load_result);
using TestDriverCallCountFn = std::size_t (*)();
using TestDriverCallAtFn = const TestDriverCall* (*)(std::size_t index);
}

// The driver, loaded by the test: set it up before the host loads it, read what it received.
class TestDriverLibrary {
public:
    explicit TestDriverLibrary(const std::filesystem::path& path);
    ~TestDriverLibrary();
    TestDriverLibrary(const TestDriverLibrary&) = delete;
    TestDriverLibrary& operator=(const TestDriverLibrary&) = delete;

    // Clears the records; `devices` devices; DRV_LOAD answers `load_result`.
    void Setup(std::uint32_t devices, std::uint32_t load_result = 1) {
        setup_(devices, load_result);
    }
    std::vector<TestDriverCall> Calls() const;
    // Only the calls of one export ('D' or 'M'), in order.
    std::vector<TestDriverCall> Calls(char entry) const;

private:
    void* module_ = nullptr;
    TestDriverSetupFn setup_ = nullptr;
    TestDriverCallCountFn count_ = nullptr;
    TestDriverCallAtFn at_ = nullptr;
};

// Where the test build put the driver modules.
inline std::filesystem::path TestDriverDir() {
    return MERIDOLA_TEST_DRIVER_DIR;
}

// A Windows directory whose SYSTEM.INI [drivers] holds exactly `entries` ("midi=testdrv.drv"
// lines); `links` are (name in SYSTEM/, file it links to).
void WriteDriversSection(const std::filesystem::path& windir,
                         const std::vector<std::string>& entries);
void LinkSystemFile(const std::filesystem::path& windir, const std::string& name,
                    const std::filesystem::path& target);
