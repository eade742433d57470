#pragma once
// Puts a stand-in module in the place of AWEMAN.DLL in the test's Windows directory, or takes
// the library out; the fake's failures are chosen through its environment.
#include "tests/support/testwindir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace awemantest {

inline void InstallManager(const testsupport::TempWindowsDirectory& windir,
                           const std::filesystem::path& module) {
    const auto link = windir.path() / "SYSTEM" / "AWEMAN.DLL";
    std::filesystem::remove(link);
    if (!module.empty())
        std::filesystem::create_symlink(module, link);
}

// The fake fails the messages listed ("908,909") for the scope's lifetime.
class FakeFailures {
public:
    explicit FakeFailures(const std::string& messages) {
        setenv("FAKE_AWEMAN_FAIL", messages.c_str(), 1);
    }
    ~FakeFailures() { unsetenv("FAKE_AWEMAN_FAIL"); }
    FakeFailures(const FakeFailures&) = delete;
    FakeFailures& operator=(const FakeFailures&) = delete;
};

} // namespace awemantest
