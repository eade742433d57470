// Import of effect files much longer than their values: the tag and the fields decide, the
// bytes after them are not read.
#include "effects/effectfiles.h"
#include "tests/widgets/effects/effectsfixture.h"

namespace {

// 70 * 1024 is 71680 bytes, past the 65536 that a 16-bit size can count, so a size cut to 16 bits
// would come out as 6144.
constexpr std::size_t kLongFile = 70 * 1024;

// Low byte first: Words(0x2000, 28) gives 56 bytes that begin 00 20 01 20.
std::string Words(std::uint16_t first, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const auto w = static_cast<std::uint16_t>(first + i);
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
    return bytes;
}
// The filler is not zero, so a field read from beyond the real content would show up as 0x5A
// bytes. The resize would also cut content longer than kLongFile.
std::string Padded(std::string bytes) {
    bytes.resize(kLongFile, '\x5A');
    return bytes;
}

class LargeImport : public EffectsPage {
protected:
    // The path has to be queued before the click, because the click is what asks for a file.
    void Import(const std::string& name, const std::string& bytes) {
        const fs::path path = program_dir / name;
        testsupport::WriteFile(path, bytes);
        ASSERT_GT(fs::file_size(path), 64u * 1024);
        user.QueueOpenFile(path.string());
        Click(fx->RImport);
    }
};

TEST_F(LargeImport, AnFxrFileFillsTheRows) {
    Start();
    // The zero that ends the eight-byte tag is added as its own string, since a literal converted
    // to std::string stops at its first zero. Tag and words make 64 bytes before the padding.
    Import("long.fxr", Padded("AWEFXRP" + std::string(1, '\0') + Words(0x2000, 28)));
    EXPECT_TRUE(user.Boxes().empty());
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(effects::RowValue(Row(r)), 0x2000 + r) << r;
    EXPECT_EQ(QApplication::focusWidget(), fx->RTest);
}

TEST_F(LargeImport, AnFxcFileFillsTheFields) {
    Start();
    Import("long.fxc", Padded("AWEFXCP" + std::string(1, '\0') + Words(0x0301, 5)));
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(fx->ChParm1->Value(), 0x0301);
    EXPECT_EQ(fx->ChParm5->Value(), 0x0305);
    EXPECT_EQ(QApplication::focusWidget(), fx->BTestChorus);
}

TEST_F(LargeImport, ASysexFileGivesTheBlockFromTheStartOfItsBody) {
    Start();
    std::array<std::uint16_t, 28> rows{};
    for (int r = 0; r < 28; ++r)
        rows[r] = static_cast<std::uint16_t>(0xF00 + 3 * r);
    const sysex::Bytes message = effects::ReverbSysex(rows);
    Import("long.syx", Padded(std::string(message.begin(), message.end())));
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(ctx.Effects.CustomReverb.words, rows);
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(effects::RowValue(Row(r)), rows[r]) << r;
}

TEST_F(LargeImport, ALongFileWithAnotherTagIsRefused) {
    Start();
    const QString before = Row(0);
    // Only the tag differs from the accepted .fxr case: the file name and the 28 words are the
    // same, so the refusal can come from nothing else.
    Import("long.fxr", Padded("AWEFXMP" + std::string(1, '\0') + Words(0x2000, 28)));
    EXPECT_EQ(user.BoxTexts(), (std::vector<std::string>{"Not a valid effects file !"}));
    EXPECT_EQ(Row(0), before);
}

} // namespace
