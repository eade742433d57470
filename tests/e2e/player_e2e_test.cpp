// midiplay playing standard MIDI files as a user runs it, on a freshly provisioned Windows
// directory, heard through the MIDI Monitor's log.
#include "platform/windows/profile.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using testsupport::RunProgram;
namespace fs = std::filesystem;

namespace {

const fs::path kMidiplay = testsupport::BinDir() / "midiplay";

using smftest::B;
using smftest::Chunk;

// Format 1, 96 ticks a quarter: a conductor track at 240 beats a minute (a tick is 2.6 ms) and
// a track with a program, a system-exclusive message and two notes in running status, 40
// ticks (about 104 ms) apart.
std::string SmallSong() {
    const std::string conductor =
        B({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00});
    const std::string melody =
        B({0x00, 0xFF, 0x03, 0x05, 'T',  'u',  'n',  'e',  '1', // its name: not sent
           0x00, 0xC0, 0x13,                                    // program 19
           0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,      // system on
           0x00, 0x90, 0x3C, 0x64,                              // note on
           0x28, 0x40, 0x50,                                    // running status, 40 ticks later
           0x28, 0x80, 0x3C, 0x40,                              // note off
           0x00, 0x40, 0x40,                                    // running status
           0x00, 0xFF, 0x2F, 0x00});
    return Chunk("MThd", B({0x00, 0x01, 0x00, 0x02, 0x00, 0x60})) + Chunk("MTrk", conductor) +
           Chunk("MTrk", melody);
}

class PlayerE2E : public ::testing::Test {
protected:
    struct Line {
        long long us;
        std::string bytes;
    };
    std::vector<Line> Logged() const {
        std::vector<Line> lines;
        std::istringstream in(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            lines.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
        }
        return lines;
    }
    std::vector<std::string> LoggedBytes() const {
        std::vector<std::string> bytes;
        for (const Line& line : Logged())
            bytes.push_back(line.bytes);
        return bytes;
    }

    testsupport::TempWindowsDirectory windir;
};

const std::vector<std::string> kSmallSongMessages = {"C0 13",    "F0 7E 7F 09 01 F7", "90 3C 64",
                                                     "90 40 50", "80 3C 40",          "80 40 40"};

TEST_F(PlayerE2E, PlaysAStandardMidiFileToTheMonitorInOrderAndInTime) {
    const fs::path song = windir.file("small.mid");
    testsupport::WriteFile(song, SmallSong());
    std::string err;
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", "MIDI Monitor", song.string()}, nullptr, &err), 0)
        << err;
    const std::vector<Line> lines = Logged();
    EXPECT_EQ(LoggedBytes(), kSmallSongMessages);
    ASSERT_EQ(lines.size(), kSmallSongMessages.size());
    // The second note waits for its time (40 ticks of 2,604 microseconds): sent at once, the
    // lines would be microseconds apart. The margin is for the first note's own lateness.
    EXPECT_GT(lines[3].us - lines[2].us, 90000);
    EXPECT_GT(lines[4].us - lines[2].us, 190000);
}

TEST_F(PlayerE2E, TheMidiMapperPlaysToTheDeviceSystemIniNames) {
    platform::WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                                        std::string_view("MIDI Monitor"), "SYSTEM.INI");
    const fs::path song = windir.file("small.mid");
    testsupport::WriteFile(song, SmallSong());
    std::string err;
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", "MIDI Mapper", song.string()}, nullptr, &err), 0) << err;
    EXPECT_EQ(LoggedBytes(), kSmallSongMessages);
}

TEST_F(PlayerE2E, ADamagedFileIsRefusedWithOneLineAndNothingPlays) {
    std::string damaged = SmallSong();
    damaged.resize(damaged.size() - 6); // the melody's chunk now runs past the end of the file
    const fs::path song = windir.file("damaged.mid");
    testsupport::WriteFile(song, damaged);
    std::string err;
    EXPECT_NE(RunProgram(kMidiplay, {"-d", "MIDI Monitor", song.string()}, nullptr, &err), 0);
    std::vector<std::string> own;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("midiplay: ", 0) == 0)
            own.push_back(line);
    ASSERT_EQ(own.size(), 1u) << err;
    EXPECT_NE(own[0].find("damaged.mid: "), std::string::npos) << own[0];
    EXPECT_NE(own[0].find("cut short"), std::string::npos) << own[0];
    EXPECT_FALSE(fs::exists(windir.file("MIDIMON.LOG")));
}

} // namespace
