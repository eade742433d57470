/*
 * Runs awe32ctl as a separate process and compares what it reports with what this process writes
 * and reads through the mixer and effects calls. Both work on one card kept in the temporary
 * Windows directory, so values set here must appear in the status, and a reset by the program must
 * appear in reads made here. The status JSON is searched with regular expressions rather than
 * parsed. Failing runs must leave standard output empty and explain themselves on standard error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/effectsengine.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "tests/support/testwindir.h"

#include <regex>
#include <sstream>
#include <vector>

namespace {

const std::filesystem::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";

// The number after the first `"key": ` in `json`.
long JsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    // The key goes into the pattern unescaped, so it must hold no characters special to regular
    // expressions.
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+)")))
        ADD_FAILURE() << "no number for " << key << " in\n" << json;
    // A missing number has already failed the test; -1 only lets the remaining checks run.
    return m.empty() ? -1 : std::stol(m[1]);
}

// The numbers of the array after the first `"key": `.
std::vector<long> JsonNumbers(const std::string& json, const std::string& key) {
    std::smatch m;
    std::vector<long> numbers;
    // The match ends at the first closing bracket, so only a flat array can be read.
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": \\[([^\\]]*)\\]"))) {
        ADD_FAILURE() << "no array for " << key << " in\n" << json;
        return numbers;
    }
    std::istringstream items(m[1].str());
    std::string item;
    // An empty array yields no items and so an empty vector; stol skips the blanks after each
    // comma.
    while (std::getline(items, item, ','))
        numbers.push_back(std::stol(item));
    return numbers;
}

class Awe32ctlTest : public ::testing::Test {
protected:
    // The order of these members matters: the temporary directory must be in place before
    // card::Open() runs, and the engine is built on the ports.
    testsupport::TempWindowsDirectory windir;
    awe::CardPorts ports{card::Open()};
    awe::EffectsEngine effects{ports};

    std::string Status() {
        std::string out, err;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
        return out;
    }
};

TEST_F(Awe32ctlTest, StatusInAnotherProcessShowsWhatThisOneWrote) {
    awe::MixerSetMaster(ports, 17);
    awe::MixerSetVoice(ports, 3);
    awe::MixerSetMidi(ports, 30);
    awe::MixerSetTreble(ports, 11);
    awe::MixerSetBass(ports, 2);
    awe::MixerSetGain(ports, 4);
    // As MERIDOLA applies them: equalizer, then chorus and reverb over the engine's words.
    effects.ApplyEmuEqualizer(11, 0);
    effects.ApplyChorusPreset(6);
    effects.ApplyReverbPreset(4);

    const std::string json = Status();
    EXPECT_EQ(JsonNumber(json, "base_port"), 0x220);
    EXPECT_EQ(JsonNumber(json, "master"), 17);
    EXPECT_EQ(JsonNumber(json, "voice"), 3);
    EXPECT_EQ(JsonNumber(json, "midi"), 30);
    EXPECT_EQ(JsonNumber(json, "treble"), 11);
    EXPECT_EQ(JsonNumber(json, "bass"), 2);
    EXPECT_EQ(JsonNumber(json, "gain"), 4);
    // The raw registers hold the levels shifted up: master 17 becomes 17 << 3 = 136 and bass 2
    // becomes 2 << 4 = 32. Gain 4 is held as 2 in the top two bits, which is 0x80.
    EXPECT_EQ(JsonNumber(json, "0x30"), 17 << 3);
    EXPECT_EQ(JsonNumber(json, "0x35"), 30 << 3);
    EXPECT_EQ(JsonNumber(json, "0x42"), 0x80);
    EXPECT_EQ(JsonNumber(json, "0x47"), 2 << 4);
    EXPECT_EQ(JsonNumber(json, "0x3C"), 0x1F);

    const auto& hall2 = awe::kReverbPresets[4].words;
    EXPECT_EQ(JsonNumbers(json, "reverb"), std::vector<long>(hall2.begin(), hall2.end()));
    EXPECT_EQ(JsonNumbers(json, "chorus"),
              (std::vector<long>{0xE600, 0x0B06, 0xBC00, 0x0006E000, 0x83, 0x8000, 0}));
    // The engine's words with the chorus and reverb registers among them written over.
    std::vector<long> engine(effects.EqInitArray().begin(), effects.EqInitArray().end());
    // Finds the position whose register matches and replaces its word. A register that is not
    // among the 128 changes nothing.
    auto overlay = [&](std::uint16_t pointer, std::uint16_t port, long value) {
        for (int i = 0; i < 128; ++i) {
            const auto reg = awe::InitArrayAddress(i);
            if (reg.pointer == pointer && reg.data_port == port)
                engine[i] = value;
        }
    };
    for (int i = 0; i < 3; ++i)
        overlay(awe::kChorusRegisters[i].pointer, awe::kChorusRegisters[i].data_port,
                awe::kChorusPresets[6].words[i]);
    for (int i = 0; i < 28; ++i)
        overlay(awe::kReverbRegisters[i].pointer, awe::kReverbRegisters[i].data_port, hall2[i]);
    EXPECT_EQ(JsonNumbers(json, "engine"), engine);
}

TEST_F(Awe32ctlTest, StatusOfACardJustPoweredOn) {
    const std::string json = Status();
    // These are the power-on levels; the reset test expects the same master level of 24.
    EXPECT_EQ(JsonNumber(json, "master"), 24);
    EXPECT_EQ(JsonNumber(json, "treble"), 8);
    EXPECT_EQ(JsonNumber(json, "gain"), 1);
    // As its driver's initialisation leaves it: Hall 2 and Chorus 3.
    const auto& hall2 = awe::kReverbPresets[awe::kPowerOnReverbType].words;
    EXPECT_EQ(JsonNumbers(json, "reverb"), std::vector<long>(hall2.begin(), hall2.end()));
    EXPECT_EQ(JsonNumbers(json, "chorus"),
              (std::vector<long>{0xE610, 0x031A, 0xBC84, 0, 0x83, 0x8000, 0}));
    EXPECT_EQ(JsonNumbers(json, "engine").size(), 128u);
}

TEST_F(Awe32ctlTest, ResetPowersTheCardOffAndOn) {
    // Both values written here differ from the power-on state, so finding that state afterwards
    // proves the reset.
    awe::MixerSetMaster(ports, 1);
    awe::EmuWriteWord(ports, 0x43, 0xA20, 0x1234);
    std::string out, err;
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"reset"}, &out, &err), 0) << err;
    // Read through the ports opened before the reset: the other process's change must show without
    // opening the card again.
    EXPECT_EQ(awe::MixerGetMaster(ports), 24);
    EXPECT_EQ(awe::EmuReadWord(ports, 0x43, 0xA20),
              awe::kReverbPresets[awe::kPowerOnReverbType].words[0]);
}

TEST_F(Awe32ctlTest, ACardThatCannotBeReachedIsReportedNotPrinted) {
    // A folder in the place of the card's file cannot be opened as a record, even by root.
    std::filesystem::create_directory(windir.file("AWE32.CRD"));
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_TRUE(out.empty());
    // rfind with position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(err.rfind("awe32ctl: the card cannot be reached", 0), 0u) << err;
}

TEST_F(Awe32ctlTest, HelpAndBadInput) {
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("status"), std::string::npos);
    EXPECT_NE(out.find("reset"), std::string::npos);

    const std::vector<std::vector<std::string>> bad{
        {}, {"stats"}, {"status", "extra"}, {"reset", "now"}, {"--verbose"}};
    for (const auto& args : bad) {
        // Emptied so that text from the previous case cannot satisfy the checks of this one.
        out.clear();
        err.clear();
        // The arguments are passed as braced lists, so each count needs its own call. The last
        // branch passes exactly two words; a longer case would lose the rest.
        int rc = args.empty() ? testsupport::RunProgram(kAwe32ctl, {}, &out, &err)
                 : args.size() == 1
                     ? testsupport::RunProgram(kAwe32ctl, {args[0]}, &out, &err)
                     : testsupport::RunProgram(kAwe32ctl, {args[0], args[1]}, &out, &err);
        EXPECT_NE(rc, 0) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(out.empty());
        // One line that says why.
        ASSERT_FALSE(err.empty());
        // The first newline must also be the last character, which allows exactly one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(err.rfind("awe32ctl: ", 0), 0u) << err;
    }
}

} // namespace
