/*
 * Checks the effect-file code in both directions: values are encoded as SysEx and parsed back,
 * hand-built AWEFXRP and AWEFXCP files are parsed, and malformed or foreign input must come back
 * as NotAnEffectFile. ParseEffectFile returns a variant, so the import tests first check which
 * alternative it holds and then compare the contents. A separate table covers the file names
 * suggested for entries.
 */
#include "effects/effectfiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

using effects::ChorusImport;
using effects::NotAnEffectFile;
using effects::ReverbImport;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
// Low byte first, whatever the host's byte order: 0x031B is stored as 1B 03.
void PutWord(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Odd rows get 0x8001 added so that high bits are exercised as well, and the cast keeps the low 16
// bits. With seed 0x1357, row 0 is 0x1357 and row 1 is 0x26AE + 0x8001 = 0xA6AF.
std::array<std::uint16_t, 28> Rows(std::uint16_t seed) {
    std::array<std::uint16_t, 28> rows{};
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = static_cast<std::uint16_t>(seed * (r + 1) + 0x8001 * (r % 2));
    return rows;
}

// The 73 bytes are 7 of header, 65 of body (indices 7 to 71) and the closing 0xF7.
TEST(EffectSysex, ReverbOfZeroRowsIs73BytesFramedAsKindR) {
    const Bytes message = effects::ReverbSysex({});
    ASSERT_EQ(message.size(), 73u);
    EXPECT_EQ(Bytes(message.begin(), message.begin() + 7),
              (Bytes{0xF0, 'A', 'W', 'E', '3', '2', 'R'}));
    EXPECT_EQ(message.back(), 0xF7);
    for (std::size_t i = 7; i < 72; ++i)
        EXPECT_EQ(message[i], 0) << i;
    const auto back = effects::ParseEffectFile(message);
    ASSERT_TRUE(std::holds_alternative<ReverbImport>(back));
    EXPECT_EQ(std::get<ReverbImport>(back).words, (std::array<std::uint16_t, 28>{}));
}

TEST(EffectSysex, ReverbRoundTripsEveryRow) {
    const auto rows = Rows(0x1357);
    const Bytes message = effects::ReverbSysex(rows);
    // Inside a SysEx message a byte of 0x80 or above would be read as a MIDI status byte, so the
    // body has to keep its top bits clear even for rows such as 0xA6AF.
    for (std::size_t i = 7; i < 72; ++i)
        EXPECT_LT(message[i], 0x80);
    const auto back = effects::ParseEffectFile(message);
    ASSERT_TRUE(std::holds_alternative<ReverbImport>(back));
    // The second member is true for an import from SysEx and false for one from an FXR file.
    EXPECT_EQ(std::get<ReverbImport>(back), (ReverbImport{rows, true}));
}

TEST(EffectSysex, ChorusIs25BytesAndRoundTripsFullDwords) {
    const std::array<std::uint16_t, 3> words{0xFFFF, 0x0001, 0x8000};
    // Both halves of the first dword are nonzero, so a path that kept only 16 bits would fail
    // here. The FXC format below does carry just 16 bits for these fields.
    const std::array<std::uint32_t, 2> dwords{0xFEDCBA98, 0x00000083};
    const Bytes message = effects::ChorusSysex(words, dwords);
    ASSERT_EQ(message.size(), 25u);
    EXPECT_EQ(message[6], 'C');
    EXPECT_EQ(message.back(), 0xF7);
    const auto back = effects::ParseEffectFile(message);
    ASSERT_TRUE(std::holds_alternative<ChorusImport>(back));
    EXPECT_EQ(std::get<ChorusImport>(back), (ChorusImport{words, dwords, true}));
}

TEST(EffectImport, FxrGivesTheTwentyEightWordsFromOffsetEight) {
    // The tag takes seven bytes and the filler one, which puts the first word at offset 8. The 28
    // words then end at offset 64.
    Bytes file = Of("AWEFXRP");
    file.push_back(0x99); // not read
    const auto rows = Rows(0x0421);
    for (const auto w : rows)
        PutWord(file, w);
    file.push_back(0x55); // trailing bytes are not read
    const auto parsed = effects::ParseEffectFile(file);
    ASSERT_TRUE(std::holds_alternative<ReverbImport>(parsed));
    EXPECT_EQ(std::get<ReverbImport>(parsed), (ReverbImport{rows, false}));
}

TEST(EffectImport, FxcGivesSixteenBitValuesForTheDwordFields) {
    Bytes file = Of("AWEFXCP");
    file.push_back(0);
    // The last two words land in dword fields and must be zero-extended: 0xFFFF becomes
    // 0x0000FFFF, not 0xFFFFFFFF.
    for (const std::uint16_t w : {0x00E6, 0x031B, 0xBC1C, 0xFFFF, 0x0083})
        PutWord(file, w);
    const auto parsed = effects::ParseEffectFile(file);
    ASSERT_TRUE(std::holds_alternative<ChorusImport>(parsed));
    EXPECT_EQ(std::get<ChorusImport>(parsed),
              (ChorusImport{{0x00E6, 0x031B, 0xBC1C}, {0x0000FFFF, 0x00000083}, false}));
}

TEST(EffectImport, SysexBodyLongerThanTheBlockGivesItsFirstBytes) {
    Bytes message = effects::ReverbSysex(Rows(3));
    // The extra bytes go in before the final 0xF7, so the message is still properly closed and
    // differs only in its body length.
    message.insert(message.end() - 1, 20, 0x7F);
    const auto parsed = effects::ParseEffectFile(message);
    ASSERT_TRUE(std::holds_alternative<ReverbImport>(parsed));
    EXPECT_EQ(std::get<ReverbImport>(parsed).words, Rows(3));
}

struct RefusedCase {
    const char* what;
    Bytes file;
};
// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.what;
}
class RefusedImport : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImport, IsNotAnEffectFile) {
    EXPECT_TRUE(std::holds_alternative<NotAnEffectFile>(effects::ParseEffectFile(GetParam().file)))
        << GetParam().what;
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}
// Byte 6 is the kind letter. Changing it alone leaves the framing and length of a good message, so
// a refusal can only come from the letter. `bytes` must hold at least seven bytes.
Bytes Kind(Bytes bytes, std::uint8_t kind) {
    bytes[6] = kind;
    return bytes;
}

// The lengths are chosen so that one thing is wrong at a time. The lower-case tag has 7 + 57 = 64
// bytes, a full FXR length, so its tag is the reason for refusal. The short FXR has 57 of those 64
// bytes, and the short FXC has 16 of the 18 it needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImport,
    ::testing::Values(
        RefusedCase{"empty", {}}, RefusedCase{"shorter than the tag", Of("AWEFX")},
        RefusedCase{"unknown tag", Of("RIFF....sfbk")},
        RefusedCase{"tag in lower case", Of(std::string("awefxrp") + std::string(57, '\0'))},
        RefusedCase{"fxr too short", Of(std::string("AWEFXRP") + std::string(50, '\0'))},
        RefusedCase{"fxc too short", Of(std::string("AWEFXCP") + std::string(9, '\0'))},
        RefusedCase{"reverb sysex cut short", Cut(effects::ReverbSysex({}), 40)},
        RefusedCase{"chorus sysex cut short", Cut(effects::ChorusSysex({}, {}), 12)},
        RefusedCase{"mixer sysex", Kind(effects::ChorusSysex({}, {}), 'M')},
        RefusedCase{"user bank sysex", Kind(effects::ChorusSysex({}, {}), 'U')},
        RefusedCase{"emulation sysex", Kind(effects::ChorusSysex({}, {}), 'E')},
        RefusedCase{"other SysEx", Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}));

struct NameCase {
    std::string entry;
    std::string file;
};
class SuggestedName : public ::testing::TestWithParam<NameCase> {};

// The name is cut to eight characters and unsuitable ones become underscores. "Delay+Feedback\xAE"
// is cut to "Delay+Fe" and gives "Delay_Fe.syx". An empty entry leaves the bare extension.
TEST_P(SuggestedName, KeepsEightSafeCharacters) {
    EXPECT_EQ(effects::SuggestedSyxName(GetParam().entry), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuggestedName,
                         ::testing::Values(NameCase{"Room 1\xAE", "Room_1_.syx"},
                                           NameCase{"Panning Delay\xAE", "Panning_.syx"},
                                           NameCase{"My hall", "My_hall.syx"},
                                           NameCase{"Delay+Feedback\xAE", "Delay_Fe.syx"},
                                           NameCase{"a/b\\c:d.", "a_b_c_d_.syx"},
                                           NameCase{"!-~@Zz09", "!-~@Zz09.syx"},
                                           NameCase{"", ".syx"}));

} // namespace
