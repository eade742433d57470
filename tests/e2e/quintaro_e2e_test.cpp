// QUINTARO as a user meets it: a sequencer plays configuration .syx files to the "Quintaro"
// device and the card, read back with awe32ctl, and SBWIN.INI show the new settings.
#include "platform/windows/profile.h"
#include "sysex/configmessage.h"
#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

const fs::path kMidiplay = testsupport::BinDir() / "midiplay";
const fs::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";
const fs::path kMmdrivers = testsupport::BinDir() / "mmdrivers";

// The first match in the text wins, so a key that could stand in several places needs its own
// block cut out with JsonBlock first. The closing quote is part of the pattern, so "bank" does not
// match "banks". The key goes into the pattern unescaped and must hold no regex characters. A
// missing key records a failure and gives -1.
long JsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+)"))) {
        ADD_FAILURE() << "no number for " << key << " in\n" << json;
        return -1;
    }
    return std::stol(m[1]);
}

// Takes what stands between the brackets up to the first ']', so the array must be flat. The blank
// after each comma is skipped by stol. An empty array gives an empty vector with no failure, while
// a missing key gives the same vector and a failure.
std::vector<long> JsonNumbers(const std::string& json, const std::string& key) {
    std::smatch m;
    std::vector<long> numbers;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": \\[([^\\]]*)\\]"))) {
        ADD_FAILURE() << "no array for " << key << " in\n" << json;
        return numbers;
    }
    std::istringstream items(m[1].str());
    for (std::string item; std::getline(items, item, ',');)
        numbers.push_back(std::stol(item));
    return numbers;
}

// The text between `"key": ` and the matching close of the array or object after it.
std::string JsonBlock(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return {};
    // The key's value must be an array or object, as a plain number would be passed over for the
    // next bracket in the text. With no bracket left, open is npos and the loop does not run.
    const auto open = json.find_first_of("[{", at);
    int depth = 0;
    for (std::size_t i = open; i < json.size(); ++i) {
        // Both kinds of bracket share one depth: "[]" goes to 1, then back to 0, and comes back
        // whole.
        depth += (json[i] == '[' || json[i] == '{') - (json[i] == ']' || json[i] == '}');
        if (depth == 0)
            return json.substr(open, i - open + 1);
    }
    return {};
}

class QuintaroE2E : public ::testing::Test {
protected:
    // Writes the message as a .syx file and plays it to the Quintaro device.
    void Play(const char* name, std::uint8_t kind, const sysex::Bytes& body) {
        // A failed ASSERT in this helper ends Play alone; the calling test goes on to its own
        // checks.
        const auto message = sysex::BuildConfigMessage(kind, body);
        ASSERT_TRUE(message.has_value());
        const fs::path file = windir.file(name);
        testsupport::WriteFile(file, std::string(message->begin(), message->end()));
        std::string out, err;
        ASSERT_EQ(RunProgram(kMidiplay, {"-d", "Quintaro", file.string()}, &out, &err), 0)
            << out << err;
    }
    // Each call runs awe32ctl anew, so the text shows the card as it stands after the last Play,
    // whose midiplay has already exited.
    std::string Status() {
        std::string out, err;
        EXPECT_EQ(RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
        return out;
    }
    std::string Sbwin(const char* section, const char* key) {
        // The default is not an empty string, so a missing key can be told from one whose value is
        // empty. The check after a bank is cleared depends on that.
        return platform::GetPrivateProfileString(section, key, "<none>", "SBWIN.INI");
    }

    // GoogleTest builds a new fixture for each test, so settings made by one test do not reach the
    // next.
    testsupport::TempWindowsDirectory windir;
};

TEST_F(QuintaroE2E, MixerMessageSetsTheMixerAndRecordsTheEqualizer) {
    // Each value unlike the card's power-on one.
    Play("mixer.syx", 'M', {20, 3, 12, 26, 27, 11, 5, 4});
    // Cut down to the mixer's own block, so that a key such as "bass" cannot be found elsewhere in
    // the status.
    const std::string mixer = JsonBlock(Status(), "mixer");
    EXPECT_EQ(JsonNumber(mixer, "master"), 20);
    EXPECT_EQ(JsonNumber(mixer, "treble"), 3);
    EXPECT_EQ(JsonNumber(mixer, "bass"), 12);
    EXPECT_EQ(JsonNumber(mixer, "voice"), 26);
    EXPECT_EQ(JsonNumber(mixer, "midi"), 27);
    EXPECT_EQ(JsonNumber(mixer, "gain"), 4);
    // The message carries two treble and bass pairs: its second and third bytes (3, 12) reach the
    // mixer, its sixth and seventh (11, 5) go to SBWIN.INI.
    EXPECT_EQ(Sbwin("AWE32", "Treble"), "11");
    EXPECT_EQ(Sbwin("AWE32", "Bass"), "5");
}

TEST_F(QuintaroE2E, ReverbMessageSetsTheReverbRegisters) {
    std::vector<long> words;
    sysex::Bytes record;
    for (int i = 0; i < 28; ++i) {
        // Runs from 0xB488 to 0xD153 without leaving 16 bits. Each step changes both bytes, so
        // swapped bytes or a shifted register would show.
        const auto word = static_cast<std::uint16_t>(0xB488 + i * 0x0111);
        words.push_back(word);
        // Low byte first: 0xB488 is stored as 88 B4. The 56 bytes use their top bits, which
        // system-exclusive data may not, hence the packing below; 448 bits fill 64 seven-bit
        // bytes.
        record.push_back(static_cast<std::uint8_t>(word & 0xFF));
        record.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    Play("reverb.syx", 'R', sysex::PackSevenBit(record));
    EXPECT_EQ(JsonNumbers(Status(), "reverb"), words);
}

TEST_F(QuintaroE2E, ChorusMessageSetsTheChorusRegisters) {
    // Low byte first: 00 E6 is the 0xE600 expected below, F6 03 is 0x03F6 and 2C BC is 0xBC2C. The
    // expected 0x8000 has no counterpart in these bytes, so it is not taken from the message.
    const sysex::Bytes record = {0x00, 0xE6, 0xF6, 0x03, 0x2C, 0xBC, 0, 0, 0, 0, 0x6D, 0, 0, 0};
    Play("chorus.syx", 'C', sysex::PackSevenBit(record));
    EXPECT_EQ(JsonNumbers(Status(), "chorus"),
              (std::vector<long>{0xE600, 0x03F6, 0xBC2C, 0, 0x6D, 0x8000, 0}));
}

TEST_F(QuintaroE2E, EmulationMessageSelectsTheEmulationAndRecordsIt) {
    // Without this check a card that already stood at 1 would pass even if the message did
    // nothing.
    ASSERT_EQ(JsonNumber(Status(), "emulation"), 0);
    Play("gs.syx", 'E', {1});
    EXPECT_EQ(JsonNumber(Status(), "emulation"), 1);
    EXPECT_EQ(Sbwin("AWE32", "Synthesizer"), "1");
}

TEST_F(QuintaroE2E, UserBankMessagesLoadAndClearABank) {
    testsupport::TestSoundFont font;
    font.name = "Song Strings";
    font.sample_bytes = 4096;
    const fs::path bank_file = windir.file("strings.sbk");
    testsupport::WriteSoundFont(bank_file, font);
    const std::string path = bank_file.string();

    // The body is the bank number, then the path's characters with no terminator. Number 3 is also
    // what picks the key User03.
    sysex::Bytes load{3};
    load.insert(load.end(), path.begin(), path.end());
    Play("load.syx", 'U', load);
    const std::string banks = JsonBlock(Status(), "banks");
    EXPECT_EQ(JsonNumber(banks, "bank"), 3);
    EXPECT_NE(banks.find("\"file\": \"" + path + "\""), std::string::npos) << banks;
    EXPECT_EQ(Sbwin("UserBank", "User03"), path);

    // The same message with no path after the number clears the bank. Its key is expected to stay,
    // with an empty value.
    Play("clear.syx", 'U', {3});
    EXPECT_EQ(JsonBlock(Status(), "banks"), "[]");
    EXPECT_EQ(Sbwin("UserBank", "User03"), "");
}

TEST_F(QuintaroE2E, SetupShowsTheAboutBox) {
    std::string out, err;
    EXPECT_EQ(RunProgram(kMmdrivers, {"setup", "quintaro.drv"}, &out, &err), 0) << err;
    // Both streams are searched together, so it does not matter which one the box is printed to.
    EXPECT_NE((out + err).find("Driver information: Quintaro version 1.0 beta [OK]"),
              std::string::npos)
        << out << err;
}

TEST_F(QuintaroE2E, TheDriverRegistersItsDescription) {
    std::string out, err;
    ASSERT_EQ(RunProgram(kMmdrivers, {"list"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("quintaro.drv AWE32 User SysEx interface"), std::string::npos) << out;
    EXPECT_EQ(platform::GetPrivateProfileString("drivers.desc", "quintaro.drv", "", "CONTROL.INI"),
              "AWE32 User SysEx interface");
}

// A change the card or SBWIN.INI could not take is a failure with its reason, not a success:
// a file of the card or the settings with a FIFO in its place.
struct LostChange {
    // Handed to midiplay's -d as it is: a device's name, or its number as text.
    const char* device;
    const char* fifo;  // the file a FIFO stands in for
    std::uint8_t kind; // the message sent
    sysex::Bytes body;
};

// Does not share QuintaroE2E's Play, which asserts that midiplay succeeds; here it has to fail.
class QuintaroFaults : public ::testing::TestWithParam<LostChange> {
protected:
    testsupport::TempWindowsDirectory windir;
};

TEST_P(QuintaroFaults, AChangeThatIsLostFailsWithItsReason) {
    const LostChange& c = GetParam();
    // Must come before any program runs: mkfifo fails if the name is taken, and the change has to
    // meet the FIFO.
    ASSERT_EQ(mkfifo(windir.file(c.fifo).c_str(), 0600), 0);
    const auto message = sysex::BuildConfigMessage(c.kind, c.body);
    ASSERT_TRUE(message.has_value());
    const fs::path file = windir.file("change.syx");
    testsupport::WriteFile(file, std::string(message->begin(), message->end()));
    std::string out, err;
    EXPECT_EQ(RunProgram(kMidiplay, {"-d", c.device, file.string()}, &out, &err), 1) << out << err;
    // The error must say that the message was refused, name the file at fault and give the reason;
    // an exit code of 1 alone would not show which failure occurred.
    EXPECT_NE(err.find("refused the message"), std::string::npos) << err;
    EXPECT_NE(err.find(c.fifo), std::string::npos) << err;
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

// A mixer message changes both the card and SBWIN.INI, so it has a row for the loss of each.
INSTANTIATE_TEST_SUITE_P(
    Fifos, QuintaroFaults,
    ::testing::Values(LostChange{"Quintaro", "AWE32.CRD", 'M', {20, 3, 12, 26, 27, 11, 5, 4}},
                      LostChange{"Quintaro", "AWE32.CRD", 'R', sysex::Bytes(64, 1)},
                      LostChange{"Quintaro", "SBWIN.INI", 'M', {20, 3, 12, 26, 27, 11, 5, 4}},
                      LostChange{"Quintaro", "SBWIN.INI", 'U', {3, '/', 'x', '.', 's', 'f', '2'}},
                      LostChange{"0", "awe32-synth.state", 'M', {20, 3, 12, 26, 27, 11, 5, 4}}),
    [](const ::testing::TestParamInfo<LostChange>& info) {
        // GoogleTest wants unique names without punctuation, so the first row becomes
        // Quintaro_AWE32_CRD_M. The message kind keeps it apart from the second row, which has the
        // same device and file.
        std::string name =
            std::string(info.param.device == std::string("0") ? "Synth" : "Quintaro") + "_" +
            info.param.fifo + "_" + static_cast<char>(info.param.kind);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace

namespace {

// A system-exclusive message longer than the card's ring takes is refused to its sender, not
// dropped behind a success.
TEST(SynthFaults, ASysExLongerThanTheCardTakesFailsWithItsReason) {
    testsupport::TempWindowsDirectory windir;
    // 71,680 bytes, framed by F0 and F7 with valid data bytes between, so that length is the one
    // thing to refuse.
    std::string bytes(70 * 1024, '\x10');
    bytes.front() = '\xF0';
    bytes.back() = '\xF7';
    const fs::path file = windir.file("long.syx");
    testsupport::WriteFile(file, bytes);
    std::string out, err;
    EXPECT_EQ(RunProgram(kMidiplay, {"-d", "0", file.string()}, &out, &err), 1) << out << err;
    EXPECT_NE(err.find("longer than the card takes"), std::string::npos) << err;
}

} // namespace
