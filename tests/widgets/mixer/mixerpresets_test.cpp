/*
 * Takes the preset list through its whole life: loaded from MIXER.DAT, changed through the group's
 * menu, recalled to the sliders and written back. A record is 24 bytes: a length byte, 15 bytes of
 * name and 8 values, in the order master, treble, bass, voice, MIDI, equalizer treble, equalizer
 * bass, gain. Answers to the name dialog, message boxes and file dialogs must be queued before the
 * menu item is chosen, because they are used while that choice is being handled. Changes stay in
 * the list until SaveMixerPresets writes the file.
 */
#include "tests/widgets/mixer/mixerfixture.h"

namespace {

using Values = std::array<std::uint8_t, 8>;

// The values travel with the list entry as its item data, so this reads the stored preset, not the
// sliders. An index outside the list gives a default-constructed object.
mixer::MixerObj PresetAt(const mixer::MixerPanel& panel, int index) {
    return panel.cmbMixer->itemData(index).value<mixer::MixerObj>();
}

class MixerPresets : public MixerGroup {
protected:
    // The panel at master 20, treble 9, bass 4, voice 30, MIDI 25, EQ 2 and 10, gain 4.
    void SetPanel() {
        // Each value differs from that of a new panel, so a preset saved from here can't match by
        // chance. The gain has no setter in use here: one click down takes it from x8 to x4, so
        // this must run once, on a panel still at x8.
        panel->SldMaster->SetValue(20);
        panel->sldTreble->SetValue(9);
        panel->sldBass->SetValue(4);
        panel->sldDAC->SetValue(30);
        panel->SldMidi->SetValue(25);
        panel->STreble->SetValue(2);
        panel->SBass->SetValue(10);
        panel->SGainDownClick();
        bus->Clear();
    }
    static constexpr Values kPanel{20, 9, 4, 30, 25, 2, 10, 4};
};

TEST_F(MixerPresets, MissingFileIsCreatedEmptyAndAnEmptyListWritesAnEmptyFile) {
    ASSERT_FALSE(fs::exists(MixerDat()));
    panel->LoadMixerPresets();
    EXPECT_EQ(panel->cmbMixer->count(), 0);
    EXPECT_EQ(panel->cmbMixer->currentIndex(), -1);
    ASSERT_TRUE(fs::exists(MixerDat()));
    EXPECT_EQ(fs::file_size(MixerDat()), 0u);
    // The list in memory is still empty, so saving must drop this record: the file is replaced by
    // the list, never merged with it.
    testsupport::WriteFile(MixerDat(), Record("Old", {1, 2, 3, 4, 5, 6, 7, 8}));
    panel->SaveMixerPresets();
    EXPECT_EQ(fs::file_size(MixerDat()), 0u);
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(MixerPresets, ThreePresetsGoBackInListOrderAsSeventyTwoBytes) {
    LoadFile(Record("Live", {31, 8, 8, 20, 20, 6, 6, 8}) +
             Record("Studio", {10, 2, 3, 4, 5, 0, 11, 1}) + Record("", {0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(Names(), (QStringList{"Live", "Studio", ""}));
    EXPECT_EQ(panel->cmbMixer->currentIndex(), -1);
    EXPECT_EQ(PresetAt(*panel, 1).values, (Values{10, 2, 3, 4, 5, 0, 11, 1}));
    // With the loaded file gone, the bytes read below can only come from the list.
    fs::remove(MixerDat());
    panel->SaveMixerPresets();
    const std::string bytes = MixerDatBytes();
    // Three records of 24 bytes start at 0, 24 and 48, and their values at 16, 40 and 64. The
    // string lengths are given in full because some of the expected bytes are zero, which would
    // end a plain literal early.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x04Live", 5));
    EXPECT_EQ(bytes.substr(16, 8), std::string("\x1F\x08\x08\x14\x14\x06\x06\x08", 8));
    EXPECT_EQ(bytes.substr(24, 7), std::string("\x06Studio", 7));
    EXPECT_EQ(bytes[48], '\0');
    EXPECT_EQ(bytes.substr(64, 8), std::string("\0\0\0\0\0\0\0\x02", 8));
}

TEST_F(MixerPresets, DamagedFilesLoadWhatTheyCanAndNeverCrash) {
    struct Case {
        const char* name;
        std::string bytes;
        QStringList names;
    };
    // The first case has 24 + 4 bytes, so one whole record counts and the rest is dropped. "abc"
    // stands in a literal of its own because its letters are hex digits and would be read as part
    // of \x03. Bytes 0xAE and 0x80 are the registered and euro signs in Windows-1252. All cases
    // share one panel, so each load must also clear the names of the one before.
    const Case cases[] = {
        {"short trailing record ignored",
         Record("One", {1, 1, 1, 1, 1, 1, 1, 1}) + "\x05Two",
         {"One"}},
        {"only a short record",
         std::string("\x03"
                     "abc",
                     4),
         {}},
        {"name length above 15 taken as 15",
         Record("ABCDEFGHIJKLMNO", {1, 1, 1, 1, 1, 1, 1, 1}, 200),
         {"ABCDEFGHIJKLMNO"}},
        {"Windows characters",
         Record("Hall\xAE \x80", {1, 1, 1, 1, 1, 1, 1, 1}),
         {QString::fromUtf8("Hall\u00AE \u20AC")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFile(c.bytes);
        EXPECT_EQ(Names(), c.names);
    }
}

TEST_F(MixerPresets, ValuesOutOfRangeAreBroughtIntoRangeOnLoadAndRecall) {
    LoadFile(Record("Bad", {255, 16, 200, 32, 40, 12, 99, 3}) +
             Record("Zero", {0, 0, 0, 0, 0, 0, 0, 0}));
    // The limits are 31 for the volumes, 15 for tone and 11 for the equalizer. The gain must be 1,
    // 2, 4 or 8, so 3 falls to 2, and the 0 of the second record rises to 1.
    EXPECT_EQ(PresetAt(*panel, 0).values, (Values{31, 15, 15, 31, 31, 11, 11, 2}));
    EXPECT_EQ(PresetAt(*panel, 1).values[7], 1);
    Pick(0);
    EXPECT_EQ(panel->SldMaster->Value(), 31);
    EXPECT_EQ(panel->LGain->text(), "x2");
}

TEST_F(MixerPresets, AnUnreadableFileStartsAnEmptyListAndIsNotReplacedAtExit) {
    // A directory of that name exists but can't be read as a file. After such a load the empty
    // list must not be written over what is there, and no temporary file may stay behind.
    fs::create_directory(MixerDat()); // there, but no file to read
    panel->LoadMixerPresets();
    EXPECT_EQ(panel->cmbMixer->count(), 0);
    panel->SaveMixerPresets();
    EXPECT_TRUE(fs::is_directory(MixerDat()));
    EXPECT_FALSE(fs::exists(program_dir / "MIXER.DAT.tmp"));
}

TEST_F(MixerPresets, SaveNewStoresThePanelUnderTheTypedNameAndSelectsIt) {
    panel->LoadMixerPresets();
    SetPanel();
    AnswerNameDialog("Live");
    Choose(panel->SaveNew);
    EXPECT_EQ(offered_name, "newname");
    EXPECT_EQ(dialog->windowTitle(), "Save mixer settings");
    // The switch is off while the dialog is open, so that typed letters aren't taken as piano
    // keys. An empty optional is not equal to false, so this also fails if the dialog never
    // opened.
    EXPECT_EQ(capture_in_dialog, false);
    EXPECT_TRUE(ctx.CaptureKeys); // back to the check box
    EXPECT_EQ(Names(), QStringList{"Live"});
    EXPECT_EQ(panel->cmbMixer->currentIndex(), 0);
    EXPECT_EQ(PresetAt(*panel, 0).values, kPanel);
    EXPECT_TRUE(bus->Log().empty()); // saving touches no hardware
    panel->SaveMixerPresets();
    EXPECT_EQ(MixerDatBytes().substr(0, 5), std::string("\x04Live", 5));
    // Everything from byte 16 to the end equals the eight values, so the file holds exactly one
    // record.
    EXPECT_EQ(MixerDatBytes().substr(16), std::string(kPanel.begin(), kPanel.end()));
}

TEST_F(MixerPresets, SaveNewOffersTheSelectedNameAndCancelChangesNothing) {
    LoadFile(Record("Live", {1, 2, 3, 4, 5, 6, 7, 8}));
    // Picking the entry makes "Live" the offered name. With nothing selected the dialog offers
    // "newname".
    Pick(0);
    AnswerNameDialog("Other", false);
    Choose(panel->SaveNew);
    EXPECT_EQ(offered_name, "Live");
    EXPECT_EQ(Names(), QStringList{"Live"});
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(MixerPresets, SavingAnExistingNameAsksAndOverwritesInPlaceOnlyOnYes) {
    LoadFile(Record("Piano", {1, 2, 3, 4, 5, 6, 7, 8}) + Record("Live", {1, 1, 1, 1, 1, 1, 1, 1}));
    SetPanel();
    // After No, the entry keeps its old values and nothing becomes selected. After Yes, entry 1
    // takes the panel's values where it stands, with no second "Live" added.
    user.QueueAnswer(platform::MsgResult::No);
    AnswerNameDialog("Live");
    Choose(panel->SaveNew);
    ASSERT_EQ(user.BoxTexts(),
              std::vector<std::string>{"This name already exists. Overwrite existing data?"});
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Confirmation);
    EXPECT_EQ(user.Boxes()[0].buttons, unsigned(platform::mbYes | platform::mbNo));
    EXPECT_EQ(PresetAt(*panel, 1).values, (Values{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(panel->cmbMixer->currentIndex(), -1);

    user.QueueAnswer(platform::MsgResult::Yes);
    AnswerNameDialog("Live");
    Choose(panel->SaveNew);
    EXPECT_EQ(Names(), (QStringList{"Piano", "Live"}));
    EXPECT_EQ(PresetAt(*panel, 1).values, kPanel);
    EXPECT_EQ(panel->cmbMixer->currentIndex(), 1);
}

TEST_F(MixerPresets, TheDuplicateCheckCountsCaseAndTheFirstMatchIgnoringCaseIsSelected) {
    LoadFile(Record("Piano", {1, 2, 3, 4, 5, 6, 7, 8}));
    AnswerNameDialog("piano");
    Choose(panel->SaveNew);
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Names(), (QStringList{"Piano", "piano"}));
    // The new entry is at index 1, but the selection search ignores case and stops at "Piano",
    // index 0.
    EXPECT_EQ(panel->cmbMixer->currentIndex(), 0);
}

TEST_F(MixerPresets, ATwentyCharacterNameIsKeptWholeUntilTheFileCutsItToFifteen) {
    panel->LoadMixerPresets();
    AnswerNameDialog("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); // the field takes 20
    Choose(panel->SaveNew);
    // Of the 26 letters typed, the list keeps A to T. The trip through the file then leaves A to
    // O, the 15 bytes a record has for the name.
    EXPECT_EQ(Names(), QStringList{"ABCDEFGHIJKLMNOPQRST"});
    panel->SaveMixerPresets();
    panel->LoadMixerPresets();
    EXPECT_EQ(Names(), QStringList{"ABCDEFGHIJKLMNO"});
}

TEST_F(MixerPresets, AnEmptyNameIsAccepted) {
    panel->LoadMixerPresets();
    AnswerNameDialog("");
    Choose(panel->SaveNew);
    EXPECT_EQ(Names(), QStringList{""});
    panel->SaveMixerPresets();
    EXPECT_EQ(MixerDatBytes().size(), 24u);
    EXPECT_EQ(MixerDatBytes()[0], '\0');
}

TEST_F(MixerPresets, RenameToAnExistingNameReportsItAndChangesNothing) {
    LoadFile(Record("Live", {1, 2, 3, 4, 5, 6, 7, 8}) + Record("Studio", {1, 2, 3, 4, 5, 6, 7, 8}));
    Pick(0);
    // The name typed is the entry's own. The check covers the selected entry too, so an unchanged
    // name is reported like any other duplicate.
    AnswerNameDialog("Live");
    Choose(panel->Rename);
    EXPECT_EQ(offered_name, "Live");
    ASSERT_EQ(user.BoxTexts(), std::vector<std::string>{"This name already exists. "});
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Error);
    EXPECT_EQ(user.Boxes()[0].buttons, unsigned(platform::mbOK));
    EXPECT_EQ(Names(), (QStringList{"Live", "Studio"}));
}

TEST_F(MixerPresets, RenameKeepsPositionAndValues) {
    LoadFile(Record("Live", {1, 2, 3, 4, 5, 6, 7, 8}) + Record("Studio", {9, 9, 9, 9, 9, 9, 9, 8}));
    Pick(1);
    AnswerNameDialog("stage");
    Choose(panel->Rename);
    EXPECT_EQ(Names(), (QStringList{"Live", "stage"}));
    EXPECT_EQ(panel->cmbMixer->currentIndex(), 1);
    EXPECT_EQ(PresetAt(*panel, 1).values, (Values{9, 9, 9, 9, 9, 9, 9, 8}));
}

TEST_F(MixerPresets, DeleteAsksWithTheQuotedNameAndTheLastOneLeavesTheItemsDisabled) {
    LoadFile(Record("Live", {1, 2, 3, 4, 5, 6, 7, 8}));
    // Opened directly, not through Choose, which requires an enabled item. The menu stays open
    // afterwards and has to be hidden by hand. Rename and Delete need a selected entry, and none
    // is selected after a load.
    OpenMenu(panel->GroupBox1);
    EXPECT_FALSE(panel->Rename->isEnabled());
    EXPECT_FALSE(panel->Delete->isEnabled());
    EXPECT_TRUE(panel->SaveNew->isEnabled());
    EXPECT_TRUE(panel->Sysex->isEnabled());
    panel->MixerMenu->hide();

    Pick(0);
    user.QueueAnswer(platform::MsgResult::No);
    Choose(panel->Delete);
    ASSERT_EQ(user.BoxTexts(),
              std::vector<std::string>{"\"Live\" settings will be lost. Are you sure ?"});
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Confirmation);
    EXPECT_EQ(Names(), QStringList{"Live"});

    user.QueueAnswer(platform::MsgResult::Yes);
    Choose(panel->Delete);
    EXPECT_EQ(panel->cmbMixer->count(), 0);
    OpenMenu(panel->SldMaster); // any control of the group opens the menu
    EXPECT_FALSE(panel->Rename->isEnabled());
    EXPECT_FALSE(panel->Delete->isEnabled());
    panel->MixerMenu->hide();
    panel->SaveMixerPresets();
    EXPECT_EQ(fs::file_size(MixerDat()), 0u);
}

TEST_F(MixerPresets, DeletingOneOfSeveralLeavesNoEntrySelectedAndTheOthersInOrder) {
    LoadFile(Record("A", {1, 1, 1, 1, 1, 1, 1, 1}) + Record("B", {2, 2, 2, 2, 2, 2, 2, 2}) +
             Record("C", {3, 3, 3, 3, 3, 3, 3, 2}));
    Pick(1);
    // Picking "B" recalled it and wrote to the chip, so the bus is cleared to show that the
    // deletion itself writes nothing.
    bus->Clear();
    user.QueueAnswer(platform::MsgResult::Yes);
    Choose(panel->Delete);
    EXPECT_EQ(Names(), (QStringList{"A", "C"}));
    EXPECT_EQ(panel->cmbMixer->currentIndex(), -1);
    EXPECT_TRUE(bus->Log().empty()); // nothing is recalled
    // "C" moved up from index 2 to 1 and kept its own values.
    EXPECT_EQ(PresetAt(*panel, 1).values, (Values{3, 3, 3, 3, 3, 3, 3, 2}));
}

TEST_F(MixerPresets, MenuItemsInTheirOrder) {
    QStringList texts;
    for (QAction* a : panel->MixerMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Save new item with this values", "Rename item",
                                  "Save  this values to SysEx", "-", "Delete item", "-", "Close"}));
    EXPECT_EQ(panel->cmbMixer->toolTip(), "right-click for menu");
    EXPECT_EQ(panel->LSaved->text(), "Saved:");
    EXPECT_EQ(panel->sldDAC->toolTip(), ".WAV volume");
}

TEST_F(MixerPresets, RecallSetsTheSlidersInOrderThenAlwaysTheGain) {
    // "Same" repeats what a new panel shows: levels 0, equalizer 8 and 5, gain 8. "Loud" keeps
    // that equalizer, so neither recall touches the EMU registers.
    LoadFile(Record("Same", {0, 0, 0, 0, 0, 8, 5, 8}) +
             Record("Loud", {31, 10, 2, 16, 8, 8, 5, 2}));
    Pick(0);
    // Every slider already holds its value: only the gain is written.
    EXPECT_EQ(bus->MixerWrites(), (Mixes{{0x41, 0xC0}, {0x42, 0xC0}}));
    EXPECT_TRUE(bus->EmuWrites().empty());

    bus->Clear();
    Pick(1);
    // The order is that of the record, not of the register numbers: treble and bass (0x44 to 0x47)
    // come before voice and MIDI (0x32 to 0x35). Master 31 << 3 is 0xF8, treble 10 << 4 is 0xA0,
    // voice 16 << 3 is 0x80, and gain x2 is 0x40.
    EXPECT_EQ(bus->MixerWrites(), (Mixes{{0x30, 0xF8},
                                         {0x31, 0xF8},
                                         {0x44, 0xA0},
                                         {0x45, 0xA0},
                                         {0x46, 0x20},
                                         {0x47, 0x20},
                                         {0x32, 0x80},
                                         {0x33, 0x80},
                                         {0x34, 0x40},
                                         {0x35, 0x40},
                                         {0x41, 0x40},
                                         {0x42, 0x40}}));
    EXPECT_EQ(panel->LGain->text(), "x2");
    EXPECT_EQ(panel->LMaster->text(), "31");
    EXPECT_EQ(panel->LMidi->text(), "8");
}

TEST_F(MixerPresets, RecallWritesTheEqualizerWhenItDiffers) {
    LoadFile(Record("Eq", {0, 0, 0, 0, 0, 3, 9, 8}));
    Pick(0);
    EXPECT_EQ(panel->STreble->Value(), 3);
    EXPECT_EQ(panel->SBass->Value(), 9);
    EXPECT_EQ(ctx.EqTreble, 3);
    EXPECT_EQ(ctx.EqBass, 9);
    // Treble and bass both change, and each change sends a full pass of 164 writes, 328 in all.
    EXPECT_EQ(bus->EmuWrites().size(), 2 * (129u + 7u + 28u));
    EXPECT_EQ(bus->MixerWrites(), (Mixes{{0x41, 0xC0}, {0x42, 0xC0}}));
}

TEST_F(MixerPresets, SysexExportWritesTheSixteenByteMixerMessage) {
    SetPanel();
    const fs::path file = program_dir / "mix.syx";
    testsupport::WriteFile(file, std::string(100, 'x')); // replaced whole
    user.QueueSaveFile(file.string());
    Choose(panel->Sysex);
    ASSERT_EQ(user.SaveRequests().size(), 1u);
    const platform::FileDialogRequest r = user.SaveRequests()[0];
    EXPECT_EQ(r.title, "Save SysEx for mixer settings");
    EXPECT_EQ(r.filter, "Cakewalk sysex files|*.syx");
    EXPECT_EQ(r.default_extension, "SYX");
    EXPECT_EQ(r.file_name, "*.SYX");
    // The message is 0xF0, six fixed bytes, the eight values in record order and 0xF7: 1 + 6 + 8 +
    // 1 = 16. Master 20 appears as 0x14 and voice 30 as 0x1E. The values stay below 0x80, as data
    // bytes inside a SysEx message must.
    EXPECT_EQ(testsupport::ReadFile(file),
              std::string("\xF0\x41\x57\x45\x33\x32\x4D\x14\x09\x04\x1E\x19\x02\x0A\x04\xF7", 16));
    EXPECT_TRUE(ctx.CaptureKeys);

    fs::remove(file);
    // No file name means the user cancelled. The first export was removed above, so a file found
    // here would be a new one.
    user.QueueSaveFile(std::nullopt);
    Choose(panel->Sysex);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
