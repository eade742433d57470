#pragma once
// MERIDOLA as a user runs it, for the end-to-end tests: the built program copied into a fresh
// program folder, started under an Xvfb of the test's own with a fresh Windows directory, and
// driven with xdotool.
#include "tests/support/testwindir.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

// Starts `words` with `env` added; `as_user`: the program runs as that user, where the test
// runs as root. Its output goes to /dev/null.
pid_t Spawn(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
            uid_t as_user = 0);

// The exit status, or -1 when it is still running after `timeout`.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout);

// The MIDI Monitor's log lines without their time stamps.
std::vector<std::string> LogMessages(const std::string& log);

class MeridolaUnderX : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    std::filesystem::path program_dir = testsupport::MakeTempFolder("meridola-e2e");
    testsupport::Xvfb x;
    pid_t meridola = -1;

    void SetUp() override;
    void TearDown() override;

    // Kills MERIDOLA if it still runs.
    void EndMeridola();
    std::map<std::string, std::string> Env() const;
    pid_t StartMeridola(std::map<std::string, std::string> extra = {}, uid_t as_user = 0);
    std::string Xdotool(std::initializer_list<std::string> args);
    // The window's id, or empty when none showed within a while.
    std::string WaitForWindow();
    // "MIDI output:": open the list and step down to the device's entry (entry 0 is the
    // manager, entry k system device k - 1).
    void ChooseMidiOutput(const std::string& window, int device);
    void CloseWindow(const std::string& id);
    // The device number of the first device whose name contains `name`, as the multimedia
    // system lists it; -1 when there is none.
    int DeviceNumber(const std::string& name);
    int MonitorDevice() { return DeviceNumber("MIDI Monitor"); }
    // Every file of both folders with its size and time, to tell whether anything was touched;
    // without the card's records, which any use of the card changes.
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Snapshot();
};

} // namespace e2e
