// midiplay and mmdrivers as a user runs them, on a freshly provisioned Windows directory.
#include "tests/e2e/programoutput.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <vector>

using e2e::Lines;
using testsupport::RunProgram;
using testsupport::TempWindowsDirectory;
namespace fs = std::filesystem;

namespace {

const fs::path kMidiplay = testsupport::BinDir() / "midiplay";
const fs::path kMmdrivers = testsupport::BinDir() / "mmdrivers";

// The lines of a tool's own (not the system's driver notes).
std::vector<std::string> ToolLines(const std::string& err, const std::string& tool) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err))
        if (line.rfind(tool + ": ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Writes bytes the way the monitor's log does, in capitals with single spaces between them: F0
// gives 15 and 0, hence "F0".
std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // The byte must be unsigned: as a signed char, F0 would be negative and its shifted value
    // would index before the table.
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

class MultimediaE2E : public ::testing::Test {
protected:
    std::vector<std::string> LoggedMessages() {
        std::vector<std::string> messages;
        for (const std::string& line : Lines(testsupport::ReadFile(windir.file("MIDIMON.LOG"))))
            messages.push_back(line.substr(line.find(' ') + 1));
        return messages;
    }

    // GoogleTest makes a new fixture object for each test, so no test sees drivers, settings or a
    // log left by another.
    TempWindowsDirectory windir;
};

TEST_F(MultimediaE2E, ListShowsEveryDeviceNumberedWithTheCardsSynthAndTheMonitor) {
    std::string out;
    ASSERT_EQ(RunProgram(kMidiplay, {"--list"}, &out), 0);
    const auto lines = Lines(out);
    // An ASSERT, because front() and back() below must not be called on an empty list.
    ASSERT_GE(lines.size(), 2u);
    const std::regex line_form("([0-9]+) (.+)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, line_form)) << lines[i];
        // The numbers have to run from 0 without gaps, since they are what `-d` takes and what the
        // multimedia system counts by.
        EXPECT_EQ(match[1].str(), std::to_string(i));
    }
    // Provisioning lists the card's synth first and the monitor last.
    EXPECT_EQ(lines.front(), "0 Sound Blaster AWE32 MIDI Synth");
    // With three devices, for instance, the last line must be "2 MIDI Monitor".
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " MIDI Monitor");
}

TEST_F(MultimediaE2E, SysExFileSentToTheMonitorAppearsInItsLogByteForByte) {
    std::string bytes = "\xF0\x41\x57\x45\x33\x32";
    bytes += 'M';
    // The length is given because this piece starts with a zero byte, at which a plain C string
    // would end. The message comes to 6 + 1 + 6 = 13 bytes.
    bytes += std::string("\x00\x01\x7F\x40\x10\xF7", 6);
    const fs::path syx = windir.file("setting.syx");
    testsupport::WriteFile(syx, bytes);

    std::string err;
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", "MIDI Monitor", syx.string()}, nullptr, &err), 0) << err;
    // The same file goes out a second time by number, so both ways of naming a device have to
    // reach the monitor; hence the two equal lines expected in the log.
    const int monitor = e2e::MidiplayDeviceNumber("MIDI Monitor");
    ASSERT_GE(monitor, 0);
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", std::to_string(monitor), syx.string()}, nullptr, &err),
              0)
        << err;
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>(2, Hex(bytes)));
}

// One refused send: what to pass to midiplay, and a piece of the text that its error line must
// contain.
struct BadSend {
    const char* name;
    const char* device;   // nullptr: the monitor
    const char* contents; // nullptr: no file
    // Kept apart from `contents` because the bytes may include zeros: MThd, three zeros and a 6
    // are 8 bytes, where strlen would say 4.
    std::size_t size;
    const char* reason;
};

// WithParamInterface adds only the parameter; the fixture already has ::testing::Test as a base
// through MultimediaE2E, and TestWithParam would bring in a second one.
class BadSendE2E : public MultimediaE2E, public ::testing::WithParamInterface<BadSend> {};

TEST_P(BadSendE2E, ExitsNonZeroWithOneLineAndSendsNothing) {
    const BadSend& c = GetParam();
    const fs::path file = windir.file("input.syx");
    // Without contents no file is made, yet its path is still passed on; contents of size 0 make
    // an empty file.
    if (c.contents != nullptr)
        testsupport::WriteFile(file, std::string(c.contents, c.size));
    std::string err;
    const int rc = RunProgram(
        kMidiplay, {"-d", c.device ? c.device : "MIDI Monitor", file.string()}, nullptr, &err);
    EXPECT_NE(rc, 0);
    const auto lines = ToolLines(err, "midiplay");
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    // The monitor's log does not exist in a fresh directory, so its absence shows that the monitor
    // recorded nothing, not even the good part of a bad file.
    EXPECT_FALSE(fs::exists(windir.file("MIDIMON.LOG")));
}

// UnknownName differs from the monitor's name only in its small m, so names must match in case.
// MidiFileCutShort announces 6 bytes of header data and ends before the first of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSendE2E,
    ::testing::Values(
        BadSend{"NumberOutOfRange", "99", "\xF0\xF7", 2, "no MIDI output device 99"},
        BadSend{"UnknownName", "MIDI monitor", "\xF0\xF7", 2, "no MIDI output device"},
        BadSend{"MissingFile", nullptr, nullptr, 0, "cannot be read"},
        BadSend{"EmptyFile", nullptr, "", 0, "empty"},
        BadSend{"NoF0", nullptr, "\x41\x10\xF7", 3, "does not begin with F0"},
        BadSend{"NoF7", nullptr, "\xF0\x41\x10", 3, "does not end with F7"},
        BadSend{"TwoMessages", nullptr, "\xF0\x01\xF7\xF0\x02\xF7", 6, "more than one message"},
        BadSend{"MidiFileCutShort", nullptr, "MThd\0\0\0\6", 8, "header is cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultimediaE2E, AFolderOrAPipeGivenAsTheFileIsNamedAndRefusedAtOnce) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing; each returns 0 on
        // success, like the call it wraps.
        int (*make)(const char*);
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const char* p) { return mkdir(p, 0700); }, "a folder, not a file"},
        {"pipe", [](const char* p) { return mkfifo(p, 0600); }, "a pipe, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = windir.file(std::string(c.what) + ".syx");
        ASSERT_EQ(c.make(file.c_str()), 0);
        std::string err;
        // A plain open of a pipe for reading waits until someone opens it for writing, which
        // nobody does here. midiplay therefore has to refuse it without such a wait.
        EXPECT_EQ(RunProgram(kMidiplay, {"-d", "MIDI Monitor", file.string()}, nullptr, &err), 1);
        const auto lines = ToolLines(err, "midiplay");
        ASSERT_EQ(lines.size(), 1u) << err;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST_F(MultimediaE2E, ListingInAnUnusableWindowsDirectorySaysWhyAndFails) {
    struct Case {
        const char* what;
        fs::path dir;
        const char* reason;
    };
    // A file named by $WINDIR; a folder whose SYSTEM.INI is a folder (unusable even for root).
    const fs::path file = windir.file("not-a-folder");
    testsupport::WriteFile(file, "x");
    const fs::path odd = windir.file("odd");
    fs::create_directories(odd / "SYSTEM.INI");
    const Case cases[] = {{"file", file, "not a folder"},
                          {"SYSTEM.INI", odd, "not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tools inherit the test's environment, so this sends both of them to the unusable
        // directory instead of the fixture's.
        setenv("WINDIR", c.dir.c_str(), 1);
        for (const fs::path& tool : {kMidiplay, kMmdrivers}) {
            std::string out, err;
            const std::string name = tool.filename().string();
            EXPECT_EQ(RunProgram(tool, {tool == kMidiplay ? "--list" : "list"}, &out, &err), 1)
                << name;
            const auto lines = ToolLines(err, name);
            ASSERT_EQ(lines.size(), 1u) << err;
            EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
            // The line must name the directory as well as the reason, so that a user can see which
            // $WINDIR was meant.
            EXPECT_NE(lines[0].find(c.dir.string()), std::string::npos) << lines[0];
            EXPECT_EQ(out, "");
        }
    }
    // The environment belongs to the whole test process, so the fixture's own directory is put
    // back before the test ends.
    setenv("WINDIR", windir.path().c_str(), 1);
}

TEST_F(MultimediaE2E, DriversCanBeRemovedAndInstalledAgain) {
    // On a fresh machine too: the drivers register their descriptions when loaded.
    std::string out;
    ASSERT_EQ(RunProgram(kMmdrivers, {"list"}, &out), 0);
    EXPECT_NE(out.find("midi awe32syn.drv Sound Blaster AWE32 MIDI Synth\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("midi2 midimon.drv MIDI Monitor\n"), std::string::npos) << out;

    // The name is given in capitals although the file is midimon.drv: mmdrivers ignores case here,
    // unlike midiplay with device names.
    ASSERT_EQ(RunProgram(kMmdrivers, {"remove", "MIDIMON.DRV"}, &out), 0);
    // Three things have to go together: the file in SYSTEM, the device in midiplay's list and the
    // entry in mmdrivers' list. The build's own driver, to which the file in SYSTEM was a link,
    // has to stay, as it is installed from again below.
    EXPECT_FALSE(fs::exists(windir.path() / "SYSTEM" / "midimon.drv"));
    EXPECT_TRUE(fs::exists(testsupport::BuiltSystemDir() / "midimon.drv"))
        << "removing the link removed the build's driver";
    EXPECT_EQ(e2e::MidiplayDeviceNumber("MIDI Monitor"), -1);
    ASSERT_EQ(RunProgram(kMmdrivers, {"list"}, &out), 0);
    EXPECT_EQ(out.find("midimon.drv"), std::string::npos) << out;

    std::string err;
    // A driver that is already gone is an error with one line of explanation, not a silent
    // success.
    EXPECT_NE(RunProgram(kMmdrivers, {"remove", "midimon.drv"}, nullptr, &err), 0);
    EXPECT_EQ(ToolLines(err, "mmdrivers").size(), 1u) << err;

    ASSERT_EQ(RunProgram(kMmdrivers,
                         {"install", (testsupport::BuiltSystemDir() / "midimon.drv").string()},
                         &out),
              0);
    // The entry freed by the removal is used again, so the driver gets back its old name midi2.
    EXPECT_EQ(out, "installed midimon.drv as midi2\n");
    // symlink_status does not follow links, so this holds only if install put a real copy into
    // SYSTEM, where provisioning had put a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(windir.path() / "SYSTEM" / "midimon.drv")));
    EXPECT_GE(e2e::MidiplayDeviceNumber("MIDI Monitor"), 0);
    EXPECT_NE(RunProgram(kMmdrivers,
                         {"install", (testsupport::BuiltSystemDir() / "midimon.drv").string()},
                         nullptr, &err),
              0)
        << "installed twice";
}

TEST_F(MultimediaE2E, InstallRefusesAFileThatIsNoDriver) {
    const fs::path fake = windir.file("fake.drv");
    testsupport::WriteFile(fake, "not a driver\n");
    std::string err;
    EXPECT_NE(RunProgram(kMmdrivers, {"install", fake.string()}, nullptr, &err), 0);
    EXPECT_EQ(ToolLines(err, "mmdrivers").size(), 1u) << err;
    // A refused install must leave nothing behind, neither a copy in SYSTEM nor, as checked below,
    // an entry in the list.
    EXPECT_FALSE(fs::exists(windir.path() / "SYSTEM" / "fake.drv"));
    std::string out;
    RunProgram(kMmdrivers, {"list"}, &out);
    EXPECT_EQ(out.find("fake.drv"), std::string::npos);
}

TEST_F(MultimediaE2E, SetupShowsTheDriversBoxOnTheTerminalOrSaysThereIsNone) {
    std::string err;
    EXPECT_EQ(RunProgram(kMmdrivers, {"setup", "midimon.drv"}, nullptr, &err), 0) << err;
    // The box comes out as text on stderr and has to name the monitor's log with its full path in
    // this Windows directory.
    EXPECT_NE(err.find((windir.path() / "MIDIMON.LOG").string()), std::string::npos) << err;
    // A driver without settings is reported as a failure too, so a script can tell it from a box
    // that was shown.
    EXPECT_NE(RunProgram(kMmdrivers, {"setup", "awe32syn.drv"}, nullptr, &err), 0);
    EXPECT_NE(err.find("has no settings"), std::string::npos) << err;
    EXPECT_NE(RunProgram(kMmdrivers, {"setup", "nothere.drv"}, nullptr, &err), 0);
}

TEST_F(MultimediaE2E, HelpAndBadArgumentsOfBothTools) {
    std::string out;
    std::string err;
    EXPECT_EQ(RunProgram(kMidiplay, {"--help"}, &out), 0);
    EXPECT_NE(out.find("midiplay --list"), std::string::npos);
    EXPECT_EQ(RunProgram(kMmdrivers, {"--help"}, &out), 0);
    EXPECT_NE(out.find("mmdrivers install FILE"), std::string::npos);
    EXPECT_NE(RunProgram(kMidiplay, {"--play"}, nullptr, &err), 0);
    // All lines are counted here, not only the tool's own: bad arguments must give a single line
    // with no driver notes beside it.
    EXPECT_EQ(Lines(err).size(), 1u) << err;
    EXPECT_NE(RunProgram(kMmdrivers, {"frobnicate"}, nullptr, &err), 0);
    EXPECT_EQ(Lines(err).size(), 1u) << err;
}

} // namespace
