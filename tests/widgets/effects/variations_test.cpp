// Custom variations: REVERB.DAT and CHORUS.DAT behind the lists, and the name dialog.
#include "platform/qt/windowfont.h"
#include "tests/widgets/effects/effectsfixture.h"

namespace {

using platform::MsgResult;

// Texts of the custom entries alone, in list order; the result is empty when the list holds just
// the built-in ones.
std::vector<std::string> ListTexts(const QComboBox* list) {
    std::vector<std::string> texts;
    for (int i = effects::kFirstCustomEntry; i < list->count(); ++i)
        texts.push_back(list->itemText(i).toStdString());
    return texts;
}

TEST_F(EffectsPage, CustomNamesFollowTheBuiltInEntriesInFileOrder) {
    AddReverb("Big", 1);
    // Byte E9 is é in that set, so the list has to show the UTF-8 form expected below, not the raw
    // byte.
    AddReverb(std::string("Caf\xE9"), 2); // Windows character set
    AddChorus({"Wide", {}, {}});
    Start();
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"Big", "Caf\u00e9"}));
    EXPECT_EQ(ListTexts(fx->cstChorus), (std::vector<std::string>{"Wide"}));
}

TEST_F(EffectsPage, DamagedFileGivesWholeRecordsWithNamesNoLongerThanTheirField) {
    // 77 bytes are one reverb record: a length byte, 20 bytes of name and 28 words of two bytes.
    // The length byte FF claims 255 characters, yet the name must stop at the 20 its field can
    // hold.
    std::string bytes(77, '\0');
    bytes[0] = '\xFF';
    bytes.replace(1, 20, std::string(20, 'z'));
    // 50 bytes are fewer than the 77 of a record, so this tail must not become a second entry.
    bytes += std::string(50, '\x01'); // a short trailing record
    testsupport::WriteFile(ReverbFile(), bytes);
    Start(9, 0); // names an entry the file does not hold
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{std::string(20, 'z')}));
    // Entry 9 would be the second custom record. With just one in the file, the selection falls
    // back to the first built-in entry.
    EXPECT_EQ(fx->CstReverb->currentIndex(), 0);
}

TEST_F(EffectsPage, FirstSaveCreatesTheFileAndOffersNewreverbForABuiltIn) {
    Start(3, 0);
    ClickRow(4);
    Type(fx->SpinRVal, "4321");
    // The answer is set up before the click, as the click opens the dialog. What the dialog showed
    // is kept in seen and can be checked once the click has returned.
    const auto seen = AnswerName(QString("Mine"));
    // Drops the writes made by the start and the typing, so that the EmuWrites check below covers
    // the save alone.
    bus->Clear();
    Click(fx->BtnRSave);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->caption, "Save custom effect");
    EXPECT_EQ(seen->label, "Reverb name:");
    EXPECT_EQ(seen->name, "newreverb");
    // Key capture is off while the dialog is open, so that typing a name does not play notes.
    EXPECT_FALSE(seen->capture_during);
    EXPECT_TRUE(seen->focus_in_name);
    // One record: 1 + 20 + 28 * 2 = 77 bytes.
    EXPECT_EQ(fs::file_size(ReverbFile()), 77u);
    const auto saved = effects::DecodeReverb(*Reverbs().Read(0));
    // The saved block is preset 3 as selected at the start, with the typed hexadecimal value in
    // row 4: the edit is saved, not just the preset.
    awe::ReverbParameterBlock expected = awe::kReverbPresets[3];
    expected.words[4] = 0x4321;
    EXPECT_EQ(saved->name, "Mine");
    EXPECT_EQ(saved->parameters, expected);
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"Mine"}));
    // Eight built-in entries take 0 to 7, so record 0 of the file is entry 8.
    EXPECT_EQ(fx->CstReverb->currentIndex(), 8);
    EXPECT_EQ(ctx.ReverbVariation, 8);
    // Selected without its handling: chip and buttons as they were.
    EXPECT_TRUE(bus->EmuWrites().empty());
    EXPECT_FALSE(fx->RRename->isEnabled());
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(EffectsPage, ChorusSaveOffersNewchorusAndStoresFullDwords) {
    Start();
    // The five fields map to three words and then two dwords: ChParm2 is words[1] and ChParm5 is
    // dwords[1]. Both values have their top bit set, which would expose a signed or shortened
    // conversion.
    Type(fx->ChParm2, "FFFF");
    Type(fx->ChParm5, "FEDCBA98");
    const auto seen = AnswerName(QString("Sweep"));
    Click(fx->BitChSave);
    EXPECT_EQ(seen->name, "newchorus");
    EXPECT_EQ(seen->label, "Chorus name:");
    const auto saved = effects::DecodeChorus(*Choruses().Read(0));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->words[1], 0xFFFF);
    EXPECT_EQ(saved->dwords[1], 0xFEDCBA98u);
    EXPECT_EQ(saved->dwords[0], awe::kChorusPresets[0].dwords[0]);
    // A chorus record is a length byte, 20 bytes of name, three words and two dwords: 1 + 20 + 6 +
    // 8 = 35.
    EXPECT_EQ(fs::file_size(ChorusFile()), 35u);
    EXPECT_EQ(fx->cstChorus->currentIndex(), 8);
}

TEST_F(EffectsPage, SavingACustomSelectionOffersItsName) {
    AddReverb("Mine", 1);
    Start(8, 0);
    // An answer of nullopt cancels the dialog; the name it offered is recorded all the same.
    const auto seen = AnswerName(std::nullopt);
    Click(fx->BtnRSave);
    EXPECT_EQ(seen->name, "Mine");
}

// Files whose names a user wrote in another case are the ones read, and a save, a delete
// (through its temporary file) and a clear write to them.
TEST_F(EffectsPage, LowerCaseFilesAreReadAndSavedInPlace) {
    AddReverb("A", 0x0100);
    AddReverb("B", 0x0200);
    AddChorus({"Wide", {1, 2, 3}, {4, 5}});
    fs::rename(ReverbFile(), program_dir / "reverb.dat");
    fs::rename(ChorusFile(), program_dir / "Chorus.Dat");
    // A separate view of the renamed file: where letter case counts in file names, the fixture's
    // REVERB.DAT path would no longer find it.
    const effects::VariationFile reverbs(program_dir / "reverb.dat",
                                         effects::VariationKind::Reverb);
    // Entry 9 is record 1, "B", and chorus entry 8 is record 0, "Wide".
    Start(9, 8);
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ListTexts(fx->cstChorus), (std::vector<std::string>{"Wide"}));

    user.QueueAnswer(MsgResult::Yes);
    Click(fx->RDelete);
    EXPECT_EQ(reverbs.Names(), (std::vector<std::string>{"A"}));
    // Deleting "B" has moved the selection to "A". The name "New" matches no record, so the save
    // appends and asks nothing.
    const auto seen = AnswerName(QString("New"));
    Click(fx->BtnRSave);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(reverbs.Names(), (std::vector<std::string>{"A", "New"}));
    user.QueueAnswer(MsgResult::Yes);
    Click(fx->CDelete);
    EXPECT_EQ(fs::file_size(program_dir / "Chorus.Dat"), 0u);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(program_dir))
        files.push_back(entry.path().filename().string());
    // A directory iterator promises no order. After sorting, "Chorus.Dat" comes first because
    // capitals sort before small letters.
    std::sort(files.begin(), files.end());
    // The full listing shows that no second file in capitals was created and that the temporary
    // file of the delete is gone.
    EXPECT_EQ(files, (std::vector<std::string>{"Chorus.Dat", "reverb.dat"}));
}

// One save over the records Room, Big and Hall: what is typed, how the question is answered, and
// the names, list index and contents of record 2 that must result.
struct OverwriteCase {
    const char* typed;
    MsgResult answer; // None: no question expected
    std::vector<std::string> names;
    int selected;
    bool record_2_replaced;
};
// GoogleTest finds this overload by the argument's type and prints the typed name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const OverwriteCase& c, std::ostream* out) {
    *out << c.typed;
}

class SaveOverExisting : public EffectsPage, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(SaveOverExisting, AsksOnlyForAnEqualNameLetterCaseCounting) {
    const OverwriteCase& c = GetParam();
    AddReverb("Room", 1);
    AddReverb("Big", 2);
    AddReverb("Hall", 3);
    // Built-in entry 5 is the source of the save. Its block differs from the three seeded ones, so
    // finding kReverbPresets[5] in record 2 proves that the record was overwritten.
    Start(5, 0);
    // An answer is queued only where a question is due; the last case must run without any message
    // box.
    if (c.answer != MsgResult::None)
        user.QueueAnswer(c.answer);
    AnswerName(QString(c.typed));
    Click(fx->BtnRSave);
    if (c.answer != MsgResult::None) {
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].text, "This Reverb name already exists. Overwrite?");
        EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Confirmation);
        EXPECT_EQ(user.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
    } else {
        EXPECT_TRUE(user.Boxes().empty());
    }
    EXPECT_EQ(Reverbs().Names(), c.names);
    EXPECT_EQ(ListTexts(fx->CstReverb), c.names);
    EXPECT_EQ(fx->CstReverb->currentIndex(), c.selected);
    EXPECT_EQ(effects::DecodeReverb(*Reverbs().Read(2))->parameters == awe::kReverbPresets[5],
              c.record_2_replaced);
}

// "Hall" is record 2, so overwriting selects entry 8 + 2 = 10. Answering No leaves entry 5
// selected and the record untouched. "hall" differs in case, so it is appended as record 3 and
// becomes entry 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOverExisting,
    ::testing::Values(OverwriteCase{"Hall", MsgResult::Yes, {"Room", "Big", "Hall"}, 10, true},
                      OverwriteCase{"Hall", MsgResult::No, {"Room", "Big", "Hall"}, 5, false},
                      OverwriteCase{
                          "hall", MsgResult::None, {"Room", "Big", "Hall", "hall"}, 11, false}));

TEST_F(EffectsPage, CancelledSaveChangesNothing) {
    Start();
    // The dialog turns capture off while it is open. With the box checked, capture must be on
    // again afterwards, even though the dialog was cancelled.
    capture_box = true;
    ctx.CaptureKeys = true;
    const auto seen = AnswerName(std::nullopt);
    Click(fx->BtnRSave);
    EXPECT_TRUE(seen->shown);
    EXPECT_FALSE(fs::exists(ReverbFile()));
    EXPECT_EQ(fx->CstReverb->count(), 8);
    EXPECT_TRUE(ctx.CaptureKeys); // back to the check box
}

TEST_F(EffectsPage, NameFieldTakesTwentyCharactersAndTheyAreStoredWhole) {
    Start();
    // 25 letters, A to Y: the field keeps the first 20, which end at T.
    AnswerName(QString("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    Click(fx->BtnRSave);
    EXPECT_EQ(Reverbs().Names(), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRST"}));
    EXPECT_EQ(fx->CstReverb->itemText(8), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(EffectsPage, EmptyNameIsSavedAsAnEmptyName) {
    Start();
    // An empty answer still accepts the dialog, unlike nullopt, which cancels it. The record is
    // written and gets its own list entry.
    AnswerName(QString(""));
    Click(fx->BtnRSave);
    EXPECT_EQ(Reverbs().Names(), (std::vector<std::string>{""}));
    EXPECT_EQ(fx->CstReverb->count(), 9);
}

TEST_F(EffectsPage, RenameChangesOnlyTheNameAndMayDuplicateAnother) {
    AddReverb("One", 1);
    AddReverb("Two", 2);
    Start(9, 0);
    // "One" already belongs to record 0. Unlike a save, a rename does not look for an equal name:
    // no answer is queued, and record 1 keeps its own parameters under the new name.
    const auto seen = AnswerName(QString("One"));
    Click(fx->RRename);
    EXPECT_EQ(seen->caption, "Rename custom effect");
    EXPECT_EQ(seen->label, "Reverb new name:");
    EXPECT_EQ(seen->name, "Two");
    EXPECT_EQ(Reverbs().Names(), (std::vector<std::string>{"One", "One"}));
    EXPECT_EQ(effects::DecodeReverb(*Reverbs().Read(1))->parameters, Block(2));
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"One", "One"}));
    EXPECT_EQ(fx->CstReverb->currentIndex(), 9);
}

TEST_F(EffectsPage, CancelledRenameKeepsTheRecord) {
    AddChorus({"Keep", {1, 2, 3}, {4, 5}});
    Start(0, 8);
    // The whole file is compared byte for byte, so even a rewrite that kept the name but changed a
    // parameter would be noticed.
    const std::string before = testsupport::ReadFile(ChorusFile());
    const auto seen = AnswerName(std::nullopt);
    Click(fx->CRename);
    EXPECT_EQ(seen->label, "Chorus new name:");
    EXPECT_EQ(testsupport::ReadFile(ChorusFile()), before);
    EXPECT_EQ(fx->cstChorus->itemText(8), "Keep");
}

TEST_F(EffectsPage, DeletingTheMiddleVariationKeepsTheOthersAndAppliesThePrevious) {
    AddReverb("A", 0x0100);
    AddReverb("B", 0x0200);
    AddReverb("C", 0x0300);
    Start(9, 0);
    user.QueueAnswer(MsgResult::Yes);
    // Start-up has already written block B to the chip. Clearing the log makes the last check see
    // only what the delete applies.
    bus->Clear();
    Click(fx->RDelete);
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].text, "\"B\"  will be lost. Are you sure ?");
    EXPECT_EQ(Reverbs().Names(), (std::vector<std::string>{"A", "C"}));
    // Record 2 has moved up into the gap, so "C" is now record 1 with its parameters intact.
    EXPECT_EQ(effects::DecodeReverb(*Reverbs().Read(1))->parameters, Block(0x0300));
    EXPECT_FALSE(fs::exists(program_dir / "Temp.tmp"));
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"A", "C"}));
    // The entry before the deleted one is selected and, unlike after a save, also applied: the
    // chip receives the block of "A".
    EXPECT_EQ(fx->CstReverb->currentIndex(), 8);
    EXPECT_EQ(ctx.ReverbVariation, 8);
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(Block(0x0100)));
}

TEST_F(EffectsPage, DeletingTheOnlyVariationEmptiesTheFileAndSelectsTheLastBuiltIn) {
    AddChorus({"Only", {1, 2, 3}, {4, 5}});
    Start(0, 8);
    user.QueueAnswer(MsgResult::Yes);
    bus->Clear();
    Click(fx->CDelete);
    // The file stays in place with no records; it is not removed.
    EXPECT_EQ(fs::file_size(ChorusFile()), 0u);
    EXPECT_EQ(fx->cstChorus->count(), 8);
    // The entry before 8 is 7, the last built-in one. Its preset goes to the chip and Delete is
    // disabled, since a built-in entry cannot be deleted.
    EXPECT_EQ(fx->cstChorus->currentIndex(), 7);
    EXPECT_EQ(fx->cstChorus->currentText(), QString::fromUtf8("Delay+Feedback\u00AE"));
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(awe::kChorusPresets[7]));
    EXPECT_FALSE(fx->CDelete->isEnabled());
}

TEST_F(EffectsPage, DeleteAnsweredNoKeepsEverything) {
    AddReverb("A", 1);
    AddReverb("B", 2);
    Start(8, 0);
    user.QueueAnswer(MsgResult::No);
    Click(fx->RDelete);
    EXPECT_EQ(Reverbs().Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fx->CstReverb->count(), 10);
    EXPECT_EQ(fx->CstReverb->currentIndex(), 8);
}

TEST_F(EffectsPage, EntryTheFileNoLongerHoldsIsSelectedAndDeletedWithoutHarm) {
    AddReverb("A", 0x0100);
    AddReverb("B", 0x0200);
    Start(8, 0);
    // The list still shows both names, because it was filled at the start and does not follow the
    // file.
    Reverbs().Clear(); // another program emptied the file
    Pick(fx->CstReverb, 9);
    // Record 1 can no longer be read, so picking the entry leaves the block loaded at the start,
    // that of "A".
    EXPECT_EQ(ctx.Effects.CustomReverb, Block(0x0100)); // left as it was
    user.QueueAnswer(MsgResult::Yes);
    Click(fx->RDelete);
    EXPECT_EQ(fs::file_size(ReverbFile()), 0u);
    // The list drops the chosen entry even though the file had no such record; "A" stays listed
    // until the list is filled again.
    EXPECT_EQ(ListTexts(fx->CstReverb), (std::vector<std::string>{"A"}));
}

} // namespace

namespace {

TEST(NameDialog, StartsWithItsOwnLabelAndTakesTwentyCharacters) {
    // Built on its own, without the page, so these are the values the dialog has before any caller
    // sets a caption or label.
    station::TfrmEfx dialog;
    EXPECT_EQ(dialog.efxLabel->text(), "name:");
    EXPECT_EQ(dialog.efxName->maxLength(), 20);
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_EQ(dialog.font().family(), platform::WindowFont().family()); // the window font, bold
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(EffectsPage, NameWithAccentsIsStoredInTheWindowsCharacterSet) {
    Start();
    AnswerName(QString::fromUtf8("Caf\u00e9 \u20ac"));
    Click(fx->BtnRSave);
    const std::string bytes = testsupport::ReadFile(ReverbFile());
    // A length byte of 6, then one byte per character: é is E9 and the euro sign is 80. The
    // literal is split because C, a and f are hexadecimal digits and would otherwise be read as
    // part of \x06.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x06"
                                              "Caf\xE9 \x80"));
    EXPECT_EQ(fx->CstReverb->itemText(8), QString::fromUtf8("Caf\u00e9 \u20ac"));
}

TEST_F(EffectsPage, DialogKeepsTheLastCaptionAndLabelForTheNextCaller) {
    AddReverb("One", 1);
    Start(8, 0);
    // Even a cancelled dialog keeps what the rename put into it. Nothing resets the texts on
    // closing, so each caller has to set its own.
    AnswerName(std::nullopt);
    Click(fx->RRename);
    EXPECT_EQ(dialog->windowTitle(), "Rename custom effect");
    EXPECT_EQ(dialog->efxLabel->text(), "Reverb new name:");
    EXPECT_EQ(dialog->efxName->text(), "One");
}

} // namespace
