/*
 * Checks the typed layer over INI files: how TIniFile turns stored text into booleans and
 * integers, and what text it writes for them. Each test makes its own temporary Windows directory,
 * in which the bare file names given to TIniFile are found. Reads are checked against files
 * written by hand, writes against the exact bytes of the resulting file.
 */
#include "platform/windows/inifile.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

using platform::TIniFile;
using testsupport::ReadFile;
using testsupport::TempWindowsDirectory;
using testsupport::WriteFile;

namespace {

// One stored text with the default passed to ReadBool and the answer expected.
struct BoolCase {
    const char* stored; // nullptr: key missing
    bool def;
    bool expected;
};

class IniFileBool : public testing::TestWithParam<BoolCase> {};

// Text that is an integer decides by being zero or not, so "2" and "-1" are true and "0x0" is
// false. Other text gives the default, which is why "yes" appears with both defaults.
TEST_P(IniFileBool, IsAnIntegerWithDefaultOneOrZero) {
    TempWindowsDirectory windir;
    const BoolCase& c = GetParam();
    // A null `stored` leaves the key out, while "" writes "ShowHints=" with nothing after it; both
    // must end at the default.
    WriteFile(windir.file("MERIDOLA.INI"),
              c.stored ? std::string("[General]\nShowHints=") + c.stored + "\n" : "[General]\n");
    EXPECT_EQ(TIniFile("MERIDOLA.INI").ReadBool("General", "ShowHints", c.def), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileBool,
                         testing::Values(BoolCase{nullptr, true, true},
                                         BoolCase{nullptr, false, false},
                                         BoolCase{"0", true, false}, BoolCase{"1", false, true},
                                         BoolCase{"2", false, true}, BoolCase{"-1", false, true},
                                         BoolCase{"0x0", true, false},
                                         BoolCase{"yes", false, false}, BoolCase{"yes", true, true},
                                         BoolCase{"", true, true}));

TEST(IniFile, WritesIntegersAndBooleansAsDecimalText) {
    TempWindowsDirectory windir;
    TIniFile ini("SBWIN.INI");
    ini.WriteInteger("AWE32", "Treble", 0x0B);
    ini.WriteInteger("AWE32", "Offset", -5);
    ini.WriteBool("AWE32", "Flag", true);
    ini.WriteString("UserBank", "User01", "/banks/a.sbk");
    EXPECT_EQ(ReadFile(windir.file("SBWIN.INI")),
              "[AWE32]\nTreble=11\nOffset=-5\nFlag=1\n\n[UserBank]\nUser01=/banks/a.sbk\n");
    // Read back in another letter case: 0x0B was stored as "11", and the default 6 shows only for
    // the key that was never written.
    EXPECT_EQ(ini.ReadInteger("awe32", "treble", 6), 11);
    EXPECT_EQ(ini.ReadInteger("AWE32", "Bass", 6), 6);
    EXPECT_EQ(ini.ReadString("UserBank", "User01", ""), "/banks/a.sbk");
}

TEST(IniFile, ReadsHexadecimalFormsAndSectionOrder) {
    TempWindowsDirectory windir;
    // "Delay" has no equals sign but still counts as a key in the section's list.
    WriteFile(windir.file("MERIDOLA.INI"), "[Reverb parameters]\nLevel=0x7F\nTime=$10\nDelay\n");
    TIniFile ini("MERIDOLA.INI");
    EXPECT_EQ(ini.ReadInteger("Reverb parameters", "Level", 0), 127);
    EXPECT_EQ(ini.ReadInteger("Reverb parameters", "Time", 0), 16);
    EXPECT_EQ(ini.ReadSection("Reverb parameters"),
              (std::vector<std::string>{"Level", "Time", "Delay"}));
}

} // namespace
