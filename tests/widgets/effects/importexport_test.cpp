// Import of effect files into the editors and export of the edited values as .syx files.
#include "effects/effectfiles.h"
#include "tests/widgets/effects/effectsfixture.h"

namespace {

// Puts the low byte first, as the effect files store their words: 0x1234 becomes 34 12.
std::string Words(const std::vector<std::uint16_t>& words) {
    std::string bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
    return bytes;
}

class EffectFiles : public EffectsPage {
protected:
    // Writes the bytes into the test's program folder, which TearDown removes with everything in
    // it.
    fs::path Put(const std::string& name, const std::string& bytes) {
        const fs::path path = program_dir / name;
        testsupport::WriteFile(path, bytes);
        return path;
    }
    // The answer is queued before the click, because the file dialog is asked for while the click
    // is being handled.
    void Import(const fs::path& path) {
        user.QueueOpenFile(path.string());
        Click(fx->RImport);
    }
    // Gives back the bytes written, or an empty string when no file was made. The file stays in
    // the program folder as out.syx, so a test can import it again.
    std::string Export(QPushButton* button) {
        const fs::path path = program_dir / "out.syx";
        user.QueueSaveFile(path.string());
        Click(button);
        return fs::exists(path) ? testsupport::ReadFile(path) : std::string();
    }
};

// An empty answer stands for Cancel. Afterwards capture is on as it was before, and giving up is
// not treated as a bad file, so no error box appears.
TEST_F(EffectFiles, ImportAsksWithItsTitleAndFilterAndCaptureOff) {
    Start();
    capture_box = true;
    ctx.CaptureKeys = true;
    user.QueueOpenFile(std::nullopt);
    Click(fx->RImport);
    ASSERT_EQ(user.OpenRequests().size(), 1u);
    EXPECT_EQ(user.OpenRequests()[0].title, "Import other type of file");
    EXPECT_EQ(user.OpenRequests()[0].filter,
              "FXWorkShop Reverb|*.fxr|FXWorkShop Chorus|*.fxc|Cakewalk SysEx|*.syx");
    EXPECT_EQ(user.OpenRequests()[0].file_name, "");
    EXPECT_TRUE(ctx.CaptureKeys);
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(EffectFiles, FxrFillsTheRowsOnlyAndFocusesTestReverb) {
    Start(2, 3);
    std::vector<std::uint16_t> words;
    for (int r = 0; r < 28; ++r)
        words.push_back(static_cast<std::uint16_t>(0x1000 + r));
    const auto block_before = ctx.Effects.CustomReverb;
    // Chosen under any filter, the tag decides.
    Import(Put("chosen.fxc", "AWEFXRP" + std::string(1, '\x01') + Words(words) + "tail"));
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(effects::RowValue(Row(r)), 0x1000 + r) << r;
    EXPECT_EQ(fx->CurrentRow(), 0);
    EXPECT_EQ(fx->SpinRVal->Value(), 0x1000);
    EXPECT_EQ(ctx.Effects.CustomReverb, block_before);
    EXPECT_TRUE(bus->EmuWrites().empty());
    EXPECT_EQ(fx->CstReverb->currentIndex(), 2);
    EXPECT_EQ(fx->cstChorus->currentIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), fx->RTest);
}

// The file has five 16-bit values, although the last two fields are 32 bits wide. FFFF must be
// filled up with zeros to 0000FFFF and not extended as a negative number. The zero byte after the
// tag is added as a string of its own, since a zero inside a literal would end the text there.
TEST_F(EffectFiles, FxcFillsTheFieldsWithSixteenBitValues) {
    Start();
    Import(Put("wide.fxc",
               "AWEFXCP" + std::string(1, '\0') + Words({0x0102, 0x0304, 0x0506, 0xFFFF, 0x0708})));
    EXPECT_EQ(fx->ChParm1->Value(), 0x0102);
    EXPECT_EQ(fx->ChParm3->Value(), 0x0506);
    EXPECT_EQ(fx->ChParm4->text(), "0000FFFF");
    EXPECT_EQ(fx->ChParm5->Value(), 0x0708);
    EXPECT_TRUE(bus->EmuWrites().empty());
    EXPECT_EQ(QApplication::focusWidget(), fx->BTestChorus);
}

TEST_F(EffectFiles, ExportOfZeroRowsIs73BytesAndImportsBackAsZeros) {
    Start();
    for (int r = 0; r < 28; ++r) {
        ClickRow(r);
        Type(fx->SpinRVal, "0");
    }
    const std::string message = Export(fx->RSysx);
    ASSERT_EQ(message.size(), 73u);
    EXPECT_EQ(message.substr(0, 7), "\xF0"
                                    "AWE32R");
    EXPECT_EQ(message.back(), '\xF7');
    ASSERT_EQ(user.SaveRequests().size(), 1u);
    EXPECT_EQ(user.SaveRequests()[0].title, "Save a reverb sysex file");
    EXPECT_EQ(user.SaveRequests()[0].filter, "Cakewalk sysex files|*.syx");
    EXPECT_EQ(user.SaveRequests()[0].default_extension, "SYX");
    EXPECT_EQ(user.SaveRequests()[0].file_name, "Room_1_.syx");
    Pick(fx->CstReverb, 4); // other rows in the editor
    Import(program_dir / "out.syx");
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(effects::RowValue(Row(r)), 0) << r;
    EXPECT_EQ(ctx.Effects.CustomReverb,
              awe::ReverbParameterBlock{}); // a SysEx import sets the block
}

// The editor is moved to another type between export and import, so the rows can only have come
// from the file. The import leaves the list on that type and does not go back to the custom entry.
TEST_F(EffectFiles, ReverbExportThenImportGivesBackEveryRow) {
    AddReverb("My hall", 0x2345);
    Start(8, 0);
    const std::string message = Export(fx->RSysx);
    EXPECT_EQ(user.SaveRequests()[0].file_name, "My_hall.syx");
    Pick(fx->CstReverb, 0);
    Import(program_dir / "out.syx");
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(effects::RowValue(Row(r)), Block(0x2345).words[r]) << r;
    EXPECT_EQ(fx->CstReverb->currentIndex(), 0);
}

TEST_F(EffectFiles, ChorusExportThenImportGivesBackTheFieldsAndRestsTheLastTwo) {
    Start(0, 5);
    Type(fx->ChParm1, "ABCD");
    Type(fx->ChParm4, "FEDCBA98");
    const std::string message = Export(fx->CSysX);
    ASSERT_EQ(message.size(), 25u);
    EXPECT_EQ(message[6], 'C');
    EXPECT_EQ(user.SaveRequests()[0].title, "Save a chorus sysex file");
    EXPECT_EQ(user.SaveRequests()[0].file_name, "Flanger_.syx");
    const std::array<std::int32_t, 5> fields{fx->ChParm1->Value(), fx->ChParm2->Value(),
                                             fx->ChParm3->Value(), fx->ChParm4->Value(),
                                             fx->ChParm5->Value()};
    Pick(fx->cstChorus, 1);
    ctx.Effects.CustomChorus.dwords[2] = 0x1111;
    ctx.Effects.CustomChorus.dwords[3] = 0x2222;
    bus->Clear();
    Import(program_dir / "out.syx");
    EXPECT_EQ((std::array<std::int32_t, 5>{fx->ChParm1->Value(), fx->ChParm2->Value(),
                                           fx->ChParm3->Value(), fx->ChParm4->Value(),
                                           fx->ChParm5->Value()}),
              fields);
    EXPECT_EQ(ctx.Effects.CustomChorus.dwords[2], 0x8000u);
    EXPECT_EQ(ctx.Effects.CustomChorus.dwords[3], 0u);
    EXPECT_TRUE(bus->EmuWrites().empty()); // the chip waits for "Test Chorus"
    EXPECT_EQ(fx->cstChorus->currentIndex(), 1);
}

TEST_F(EffectFiles, CancelledExportWritesNothing) {
    Start();
    user.QueueSaveFile(std::nullopt);
    Click(fx->RSysx);
    EXPECT_FALSE(fs::exists(program_dir / "out.syx"));
}

// The folder "missing" is never created, so the file cannot be opened for writing. The user gets
// no message.
TEST_F(EffectFiles, UnwritableExportIsNotReported) {
    Start();
    user.QueueSaveFile((program_dir / "missing" / "x.syx").string());
    Click(fx->CSysX);
    EXPECT_TRUE(user.Boxes().empty());
}

struct RefusedFile {
    const char* what;
    std::string bytes; // empty: the path does not exist
};
// GoogleTest finds this by argument lookup and prints the case's short description instead of its
// raw bytes.
void PrintTo(const RefusedFile& c, std::ostream* out) {
    *out << c.what;
}
// Joins the effects fixture with a test parameter, so each refused file gets a fresh page and
// folder.
class RefusedImport : public EffectFiles, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedImport, ShowsTheErrorAndChangesNothing) {
    Start(3, 2);
    const auto rows_before = fx->RowValues();
    const auto reverb_before = ctx.Effects.CustomReverb;
    const auto chorus_before = ctx.Effects.CustomChorus;
    const std::int32_t field_before = fx->ChParm1->Value();
    const fs::path path =
        GetParam().bytes.empty() ? program_dir / "absent.fxr" : Put("file.syx", GetParam().bytes);
    Import(path);
    ASSERT_EQ(user.Boxes().size(), 1u) << GetParam().what;
    EXPECT_EQ(user.Boxes()[0].text, "Not a valid effects file !");
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Error);
    EXPECT_EQ(user.Boxes()[0].buttons, platform::mbOK);
    EXPECT_EQ(fx->RowValues(), rows_before);
    EXPECT_EQ(ctx.Effects.CustomReverb, reverb_before);
    EXPECT_EQ(ctx.Effects.CustomChorus, chorus_before);
    EXPECT_EQ(fx->ChParm1->Value(), field_before);
}

// Turns the message bytes into a string, zero bytes included, because it copies by range and not
// up to a terminator.
std::string MessageOf(const sysex::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The cases differ in where they go wrong. The mixer message is well formed but of kind M, neither
// R nor C. The short .fxr has a correct tag but only 20 bytes after it, where 28 words need 56.
// The cut reverb message keeps its first 30 bytes and gets a closing F7, so its start and end look
// right and only the length, 31 bytes, gives it away.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImport,
    ::testing::Values(RefusedFile{"missing file", ""}, RefusedFile{"six bytes", "AWEFXR"},
                      RefusedFile{"a SoundFont", "RIFF\x10\0\0\0sfbkLIST"},
                      RefusedFile{"mixer SysEx", MessageOf(*sysex::BuildConfigMessage(
                                                     'M', std::vector<std::uint8_t>(9, 1)))},
                      RefusedFile{"fxr cut short", "AWEFXRP" + std::string(20, '\0')},
                      RefusedFile{"reverb SysEx cut short",
                                  MessageOf(effects::ReverbSysex({})).substr(0, 30) + "\xF7"}));

} // namespace
