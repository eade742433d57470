/*
 * Checks how stored settings text becomes usable values and how those values go back into two INI
 * files. The first tests call the converters directly, with no files, and pin what each does with
 * text or numbers out of range. The later ones run whole reads and writes over real files in
 * temporary folders. Channels are the thing to watch: files hold them from 1, the program from 0,
 * so each crossing shifts them by one.
 */
#include "station/settings.h"

#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using station::ChannelFromSetting;
using station::EmuBasePortFromPortText;
using station::PageFromSetting;
using station::ParseTypeVariations;

// The port is bare hexadecimal text, and the whole text must be valid. F3FD gives F7FD and is
// accepted. F3FE would give F7FE, which fits 16 bits too, yet it is refused: the limit comes from
// the ports above the base, not from the base itself.
TEST(EmuBasePort, SoundBlasterBasePlus0x400OrNothingForAnUnusablePort) {
    struct Case {
        const char* port;
        std::optional<std::uint16_t> emu_base;
    } cases[] = {
        {"220", 0x620},          {"240", 0x640},
        {"2a0", 0x6A0},          {"0", std::nullopt},
        {"", std::nullopt},      {"22O", std::nullopt}, // letter O: not hexadecimal
        {"0x220", std::nullopt},                        // no prefix is stored
        {"-220", std::nullopt},  {"F3FD", 0xF7FD},      // the chip's ports still fit 16 bits
        {"F3FE", std::nullopt},  {"FFFFFFFFF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmuBasePortFromPortText(c.port), c.emu_base) << "Port=" << c.port;
}

// The second argument is the default, and it counts from 1 like the setting: 17 with a default of
// 2 gives 1. Passing a default that already counts from 0 would land one channel too low.
TEST(ChannelSetting, OneToSixteenHeldZeroBasedElseTheDefault) {
    EXPECT_EQ(ChannelFromSetting(1, 1), 0);
    EXPECT_EQ(ChannelFromSetting(16, 1), 15);
    EXPECT_EQ(ChannelFromSetting(0, 1), 0);
    EXPECT_EQ(ChannelFromSetting(17, 2), 1);
    EXPECT_EQ(ChannelFromSetting(-3, 2), 1);
}

// A page out of range is not moved to the nearest one: both 3 and -1 give 1, the middle of 0 to 2.
TEST(PageSetting, OutsideTheThreePagesShowsPageOne) {
    EXPECT_EQ(PageFromSetting(0), 0);
    EXPECT_EQ(PageFromSetting(2), 2);
    EXPECT_EQ(PageFromSetting(3), 1);
    EXPECT_EQ(PageFromSetting(-1), 1);
}

// The text is taken whole or not at all: "3 " gives 0 for both and does not keep the 3. The cut to
// ten characters comes before the parsing, so "12345 6789012" is read as "12345 6789". Large
// numbers pass, so this function does not check them against any list of types.
TEST(TypeVariations, TwoDecimalNumbersAndOneSpaceElseEntryZeroOfBoth) {
    struct Case {
        const char* text;
        std::pair<int, int> indices;
    } cases[] = {
        {"3 1", {3, 1}},
        {"12 0", {12, 0}},
        {"", {0, 0}},
        {"3", {0, 0}},
        {"3 ", {0, 0}},
        {" 1", {0, 0}},
        {"3  1", {0, 0}},
        {"3 1 2", {0, 0}},
        {"a b", {0, 0}},
        {"-1 2", {0, 0}},
        {"12345 6789012", {12345, 6789}}, // only the first ten characters count
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTypeVariations(c.text), c.indices) << '"' << c.text << '"';
    // Writes the same form that the parser accepts, so a stored pair can be read again.
    EXPECT_EQ(station::FormatTypeVariations(3, 1), "3 1");
}

// Two separate places: the program's own INI file is opened by its full path, while SBWIN.INI and
// SYSTEM.INI are opened by bare name and looked for in the temporary Windows folder. program_dir
// must stay declared before meridola_ini, whose initial value is built from it.
class SettingsFiles : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    std::filesystem::path program_dir = testsupport::MakeTempFolder("meridola-program");
    std::filesystem::path meridola_ini = program_dir / "MERIDOLA.INI";
    void TearDown() override { std::filesystem::remove_all(program_dir); }
};

// There is no General section and this test writes no SBWIN.INI, so the values come from the
// defaults. The reverb names are the section's keys in file order; the numbers after them are not
// part of the result.
TEST_F(SettingsFiles, OnlyReverbParametersGivesTheDefaults) {
    testsupport::WriteFile(meridola_ini, "[Reverb parameters]\nFirst=1\nSecond=2\n");
    const platform::TIniFile meridola(meridola_ini.string());
    const platform::TIniFile sbwin("SBWIN.INI");
    const station::Settings s = station::ReadSettings(meridola, sbwin);
    EXPECT_EQ(s.UpperChannel, 0);
    EXPECT_EQ(s.LowerChannel, 1);
    EXPECT_EQ(s.LastPage, 1);
    EXPECT_TRUE(s.ShowHints);
    EXPECT_EQ(s.ReverbParameterNames, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(s.ReverbVariation, 0);
    EXPECT_EQ(s.ChorusVariation, 0);
    EXPECT_EQ(s.Treble, 6);
    EXPECT_EQ(s.Bass, 6);
}

TEST_F(SettingsFiles, StoredValuesInTheirFormsAndFallbacks) {
    // Integers may be written in hexadecimal with 0x or $: 0x10 is channel 16, held as 15, and $3
    // is channel 3, held as 2.
    testsupport::WriteFile(meridola_ini, "[General]\nUpperChan=0x10\nLowerChan=$3\nLastPage=2\n"
                                         "ShowHints=0\nSBKPath=/banks\n");
    testsupport::WriteFile(windir.file("SBWIN.INI"),
                           "[AWE32]\nType Variations=3 1\nTreble=15\nBass=4\n");
    const station::Settings s = station::ReadSettings(platform::TIniFile(meridola_ini.string()),
                                                      platform::TIniFile("SBWIN.INI"));
    EXPECT_EQ(s.UpperChannel, 15);
    EXPECT_EQ(s.LowerChannel, 2);
    EXPECT_EQ(s.LastPage, 2);
    EXPECT_FALSE(s.ShowHints);
    EXPECT_EQ(s.SbkPath, "/banks");
    EXPECT_EQ(s.ReverbVariation, 3);
    EXPECT_EQ(s.ChorusVariation, 1);
    EXPECT_EQ(s.Treble, 11); // held inside the slider's range
    EXPECT_EQ(s.Bass, 4);
}

// Starts from files that already have content, so it shows that writing changes single keys and
// does not replace whole files.
TEST_F(SettingsFiles, WritingAddsTheKeysAndKeepsEverythingElse) {
    testsupport::WriteFile(meridola_ini, "[Reverb parameters]\nFirst=1\n");
    testsupport::WriteFile(windir.file("SBWIN.INI"), "; the card\n[UserBank]\nUser01=a.sbk\n");
    platform::TIniFile meridola(meridola_ini.string());
    platform::TIniFile sbwin("SBWIN.INI");
    station::Settings s;
    s.UpperChannel = 15;
    s.LowerChannel = 1;
    s.LastPage = 2;
    s.ReverbVariation = 9;
    s.ChorusVariation = 2;
    s.Treble = 7;
    s.Bass = 3;
    // The two files stand in the opposite order to ReadSettings, which takes meridola first. Both
    // have the same type, so the compiler will not notice a swap.
    station::WriteSettings(s, sbwin, meridola);

    // Channels are stored from 1 again, so 15 goes out as 16. The page is stored unchanged.
    EXPECT_EQ(meridola.ReadInteger("General", "UpperChan", 0), 16);
    EXPECT_EQ(meridola.ReadInteger("General", "LowerChan", 0), 2);
    EXPECT_EQ(meridola.ReadInteger("General", "LastPage", 0), 2);
    EXPECT_EQ(meridola.ReadSection("Reverb parameters"), std::vector<std::string>{"First"});
    EXPECT_EQ(sbwin.ReadString("AWE32", "Type Variations", ""), "9 2");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Treble", ""), "7");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Bass", ""), "3");
    EXPECT_EQ(sbwin.ReadString("UserBank", "User01", ""), "a.sbk");
    // Reading keys cannot show whether a comment survived, so the file's text is searched.
    EXPECT_NE(testsupport::ReadFile(windir.file("SBWIN.INI")).find("; the card"),
              std::string::npos);
    // Read back, the written settings are what was written.
    const station::Settings again = station::ReadSettings(meridola, sbwin);
    EXPECT_EQ(again.UpperChannel, 15);
    EXPECT_EQ(again.ReverbVariation, 9);
    EXPECT_EQ(again.Bass, 3);
}

// 0x260 + 0x400 is 0x660. The file is then replaced by one without the driver's section, and the
// second call must see that: a port remembered from the first call would fail here.
TEST_F(SettingsFiles, SystemIniPortGivesTheEmuBasePort) {
    testsupport::WriteFile(windir.file("SYSTEM.INI"), "[sndblst.drv]\nPort=260\n");
    EXPECT_EQ(station::EmuBasePortFromSystemIni(), 0x660);
    testsupport::WriteFile(windir.file("SYSTEM.INI"), "[boot]\nshell=progman.exe\n");
    EXPECT_EQ(station::EmuBasePortFromSystemIni(), std::nullopt);
}

} // namespace
