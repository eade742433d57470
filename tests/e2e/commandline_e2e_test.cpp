// Every program of the suite speaks one way on its command line: --version and --help end
// with 0, the help within 80 columns, a bad argument with 2 and one line of reason.
#include "tests/e2e/programoutput.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using e2e::Lines;
using testsupport::RunProgram;
namespace fs = std::filesystem;

namespace {

class CommandLine : public testing::TestWithParam<const char*> {
protected:
    fs::path program() const { return testsupport::BinDir() / GetParam(); }
    void SetUp() override {
        if (!fs::exists(program()))
            GTEST_SKIP() << GetParam() << " is not built";
    }
    testsupport::TempWindowsDirectory windir;
};

TEST_P(CommandLine, VersionNamesTheProgramItsVersionAndItsLicence) {
    std::string out;
    ASSERT_EQ(RunProgram(program(), {"--version"}, &out), 0);
    const auto lines = Lines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string(GetParam()) + " " + MERIDOLA_VERSION_TEXT);
    EXPECT_NE(out.find("GPL-3.0-or-later"), std::string::npos) << out;
}

TEST_P(CommandLine, HelpBeginsWithUsageAndFitsEightyColumns) {
    std::string out;
    ASSERT_EQ(RunProgram(program(), {"--help"}, &out), 0);
    EXPECT_EQ(out.rfind(std::string("Usage: ") + GetParam(), 0), 0u) << out;
    for (const std::string& line : Lines(out))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(CommandLine, AnUnknownArgumentEndsWithTwoAndOneLineOfReason) {
    if (std::string(GetParam()) == "meridola")
        GTEST_SKIP() << "MERIDOLA hands its other arguments to Qt";
    std::string err;
    EXPECT_EQ(RunProgram(program(), {"--no-such-option"}, nullptr, &err), 2);
    const auto lines = Lines(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_EQ(lines.front().rfind(std::string(GetParam()) + ": ", 0), 0u) << err;
    EXPECT_NE(lines.front().find("(try --help)"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine,
                         testing::Values("awe32ctl", "midiplay", "mmdrivers", "midibridge",
                                         "awe32engine", "meridola", "awe32view", "awe32record"));

// A detached bridge that cannot offer a single port fails its starter with the reason, rather
// than the starter hearing "started" from a program that then ends.
TEST(DetachedStart, ABridgeWithNoPortToOfferFailsItsStarterWithTheReason) {
    if (fs::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer: the bridge would offer its ports";
    const fs::path bridge = testsupport::BinDir() / "midibridge";
    testsupport::TempWindowsDirectory windir;
    setenv("JACK_DEFAULT_SERVER", ("no-such-server-" + std::to_string(getpid())).c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    std::string err;
    EXPECT_EQ(RunProgram(bridge, {"--detach"}, nullptr, &err), 1);
    EXPECT_NE(err.find("midibridge: no port could be offered"), std::string::npos) << err;
}

} // namespace
