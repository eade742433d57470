/*
 * Checks how a command line is split into words, how a program is started from such words, and how
 * the returned instance number tells whether it still runs. The start cases write small shell
 * scripts into a temporary folder, start them through WinExec and poll GetModuleUsage, since a
 * successful start returns while the program may still be running. A result of at least
 * kFirstInstance can be polled; the failing starts are compared with their exact error codes.
 */
#include "platform/windows/programstart.h"

#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(SplitCommandWords, BlanksSeparateQuotesGroupNothingElseIsSpecial) {
    struct Case {
        const char* command;
        std::vector<std::string> words;
    };
    // Quotes make a word even with nothing between them, so `ed ""` gives two words, the second
    // one empty. Shell characters stay ordinary text: `$HOME;rm` is one word.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"editor", {"editor"}},
        {"  /opt/ed/bin/editor   -n  ", {"/opt/ed/bin/editor", "-n"}},
        {"\"/opt/my editor/ed\" --bank", {"/opt/my editor/ed", "--bank"}},
        {"ed $HOME;rm `x` *.sbk", {"ed", "$HOME;rm", "`x`", "*.sbk"}},
        {"ed \"\"", {"ed", ""}},
        {"ed\t-a", {"ed", "-a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandWords(c.command), c.words) << c.command;
}

// Waits for the program's end by polling, as the application's nested loop does.
bool EndsWithin(std::uint16_t instance, std::chrono::seconds limit) {
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (platform::GetModuleUsage(instance) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ProgramStart : public ::testing::Test {
protected:
    fs::path folder = testsupport::MakeTempFolder("meridola-programstart");
    void TearDown() override { fs::remove_all(folder); }
    fs::path Script(const std::string& name, const std::string& body, bool executable = true) {
        const fs::path path = folder / name;
        testsupport::WriteFile(path, "#!/bin/sh\n" + body);
        // The mode is replaced, not added to, so without `executable` no execute bit is left on
        // the script.
        fs::permissions(path, executable ? fs::perms::owner_all
                                         : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
};

TEST_F(ProgramStart, ArgumentsArriveAsGivenAndTheUsageFallsToZeroAtTheEnd) {
    const fs::path out = folder / "args";
    // `$0` is the script's own path, so the output lands beside it as args.sh.out. printf repeats
    // its format for each argument: the count, then both words, one to a line.
    const fs::path script = Script("args.sh", "printf '%s\\n' \"$#\" \"$1\" \"$2\" > \"$0.out\"\n");
    // A blank, a semicolon and a command substitution in one word: a shell reading it would split
    // or expand it, and the script's output would differ.
    const std::string odd = (folder / "a b;$(touch pwned)").string();
    const std::uint16_t instance = platform::WinExec({script.string(), "-x", odd}, platform::kShow);
    ASSERT_GE(instance, platform::kFirstInstance);
    ASSERT_TRUE(EndsWithin(instance, std::chrono::seconds(10)));
    EXPECT_EQ(testsupport::ReadFile(script.string() + ".out"), "2\n-x\n" + odd + "\n");
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_EQ(platform::GetModuleUsage(instance), 0); // and stays 0
}

TEST_F(ProgramStart, AProgramStillRunningIsInUse) {
    const fs::path gate = folder / "gate";
    // The script runs until the gate file exists, so the test and not the timing decides when it
    // ends.
    const fs::path script = Script("wait.sh", "while [ ! -e \"$1\" ]; do sleep 0.02; done\n");
    const std::uint16_t instance = platform::WinExec({script.string(), gate.string()}, 5);
    ASSERT_GE(instance, platform::kFirstInstance);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(platform::GetModuleUsage(instance), 1);
    testsupport::WriteFile(gate, "");
    EXPECT_TRUE(EndsWithin(instance, std::chrono::seconds(10)));
}

TEST_F(ProgramStart, StartErrorsAreBelow32) {
    EXPECT_EQ(platform::WinExec({(folder / "missing").string()}, 5), platform::kStartFileNotFound);
    EXPECT_EQ(platform::WinExec({"no-such-editor-anywhere-xyz"}, 5), platform::kStartFileNotFound);
    EXPECT_EQ(platform::WinExec({}, 5), platform::kStartFileNotFound);
    // The file exists but lacks the execute bit, which must give a different code from a file that
    // is missing.
    const fs::path not_executable = Script("plain.sh", "exit 0\n", false);
    EXPECT_EQ(platform::WinExec({not_executable.string()}, 5), platform::kStartAccessDenied);
    // A path through a plain file: a folder that is not one.
    EXPECT_EQ(platform::WinExec({(not_executable / "x").string()}, 5),
              platform::kStartPathNotFound);
}

TEST(GetModuleUsage, AnUnknownInstanceIsNotInUse) {
    EXPECT_EQ(platform::GetModuleUsage(0), 0);
    EXPECT_EQ(platform::GetModuleUsage(0xFFFF), 0);
}

} // namespace
