#include "banks/userbanks.h"

#include "access/awemanager.h"
#include "banks/frmsbku.h"
#include "controls/drggauge.h"
#include "keyboard/instruments.h"
#include "platform/qt/directorylistbox.h"
#include "platform/qt/drivecombobox.h"
#include "platform/qt/filelistbox.h"
#include "tests/support/titlemeasure.h"
#include "tests/widgets/banks/bankfolder.h"

#include <QAction>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// The helpers here go through ub, which stays null until StartInBankFolder has run; the two INI
// helpers need just the Windows folder and work before the start as well.
class UserBanksPage : public BankFolder {
protected:
    // The rectangle is in viewport coordinates, so events at this point have to go to the list's
    // viewport and not to the list widget.
    QPoint Center(QListWidgetItem* item) { return ub->SBKFileBox->visualItemRect(item).center(); }
    // Returns void because the ASSERT macros need it. The last check makes sure that the click
    // really reached the row and that the file box took it as its selected file.
    void Select(const QString& name) {
        QListWidgetItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(ub->SBKFileBox->viewport(), Qt::LeftButton, {}, Center(item));
        ASSERT_EQ(ub->SBKFileBox->FileName(), name);
    }
    // A click, then the second press that the window system reports as a double-click.
    static void DoubleClick(QListWidget* list, QListWidgetItem* item) {
        // Taken once, so that both clicks land on the same spot. The row has to be scrolled into
        // view, or its centre lies outside the viewport.
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // Built by hand so that the second press arrives as a double-click event whatever time has
        // passed since the first click. The release after it leaves no button held down.
        QMouseEvent press(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The bank number goes first, since the double-click loads into whatever bank the spin box
    // shows at that moment.
    void LoadByDoubleClick(const QString& name, int bank) {
        ub->SpinBank->SetValue(bank);
        Select(name);
        DoubleClick(ub->SBKFileBox, Item(name));
    }
    // Runs the status program again on each call, so the figure comes from the card and not from
    // the window. A missing key would read as 0.
    int CardFreeK() { return CardStatus()["memory"].toObject()["free_k"].toInt(); }
    // Made anew on each call: before the start it seeds a record, afterwards it reads what the
    // page wrote.
    platform::TIniFile SbwinIni() const {
        return platform::TIniFile(windir.file("SBWIN.INI").string());
    }
    // Lists key names without their values, so a test can tell a key that is absent from one that
    // is there but empty.
    std::vector<std::string> UserBankKeys() const { return SbwinIni().ReadSection("UserBank"); }
};

TEST_F(UserBanksPage, AtStartTheGaugeShowsTheCardsMemoryAndTheBrowserTheStoredFolder) {
    Bank("PIANO.SBK");
    StartInBankFolder();
    const QJsonObject memory = CardStatus()["memory"].toObject();
    EXPECT_EQ(ub->RAMGauge->MaxValue(), memory["total_k"].toInt());
    EXPECT_EQ(ub->RAMGauge->CurValue(), memory["free_k"].toInt());
    // A key missing from the status reads as 0, and the equal checks above could then pass as 0
    // against 0.
    EXPECT_GT(ub->RAMGauge->MaxValue(), 0);
    EXPECT_EQ(ub->RAMGauge->TextStyle(), controls::tsNumbers);
    EXPECT_FALSE(ub->RAMGauge->AllowUserDrag());
    EXPECT_EQ(ub->SBKDirBox->Directory().toStdString(), bank_dir.string());
    // Opening the folder also moves the process's working directory there, which is why the
    // fixture's TearDown restores the old one before it deletes the folder.
    EXPECT_EQ(fs::current_path(), bank_dir);
    EXPECT_EQ(ub->SpinBank->Value(), 1);
    EXPECT_TRUE(ub->LNrInstr->text().isEmpty()); // no names in bank 1: no count of 0
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(UserBanksPage, AStoredFolderThatIsGoneLeavesTheBrowserWhereItWas) {
    MeridolaIni().WriteString("General", "SBKPath", (bank_dir / "gone").string());
    // Plain Start, because StartInBankFolder would overwrite the stored path with a folder that
    // exists. It leaves ub null, so the page is reached through the window.
    Start();
    EXPECT_NE(window->UserBanks->SBKDirBox->Directory().toStdString(),
              (bank_dir / "gone").string());
    EXPECT_EQ(fs::current_path(), old_cwd);
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(UserBanksPage, TheBrowserOpensFoldersAndDrivesAndListsOnlyBanks) {
    // Has to come before the next line: the bank is written to bank_dir/sub/INNER.SBK, so its
    // folder must be there.
    fs::create_directory(bank_dir / "sub");
    Bank("sub/INNER.SBK");
    testsupport::WriteFile(bank_dir / "sub" / "notes.txt", "x");
    Bank("OUTER.SBK");
    StartInBankFolder();
    // OUTER.SBK alone: files in a subfolder are not counted in the folder above it.
    EXPECT_EQ(ub->SBKFileBox->count(), 1);
    const auto subs = ub->SBKDirBox->findItems("sub", Qt::MatchEndsWith);
    ASSERT_EQ(subs.size(), 1);
    ub->SBKDirBox->scrollToItem(subs.front()); // the user scrolls the short list down
    DoubleClick(ub->SBKDirBox, subs.front());
    EXPECT_EQ(ub->SBKDirBox->Directory().toStdString(), (bank_dir / "sub").string());
    ASSERT_EQ(ub->SBKFileBox->count(), 1);
    EXPECT_EQ(ub->SBKFileBox->item(0)->text(), "INNER.SBK");
    EXPECT_TRUE(ub->SBKFileBox->FileName().isEmpty()); // nothing selected in a new folder

    // Picking the root drive (as a pick from the list signals it) shows the root's folders.
    const int root = ub->SbkDrive->findText("/");
    ASSERT_GE(root, 0);
    ub->SbkDrive->setCurrentIndex(root);
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit ub->SbkDrive->activated(root);
    EXPECT_EQ(ub->SBKDirBox->Directory(), "/");
    EXPECT_EQ(ub->SBKDirBox->item(0)->text(), "/");
    EXPECT_TRUE(ub->SBKDirBox->findItems("tmp", Qt::MatchEndsWith).size() == 1);
}

TEST_F(UserBanksPage, LoadingABankPutsItOnTheCardAndRecordsItsFile) {
    const fs::path piano = Bank("PIANO.SBK");
    Bank("other.sbk");
    StartInBankFolder();
    EXPECT_EQ(ub->SBKFileBox->count(), 2); // the mask matches in either case
    const int free_before = CardFreeK();

    LoadByDoubleClick("PIANO.SBK", 7);

    EXPECT_TRUE(user.Boxes().empty());
    // Compares the whole map, so a bank loaded under a second number would fail here too.
    EXPECT_EQ(CardBanks(), (std::map<int, std::string>{{7, piano.string()}}));
    const int free_after = CardFreeK();
    EXPECT_LT(free_after, free_before);
    // The gauge has to match the card's figure after the load, not merely fall.
    EXPECT_EQ(ub->RAMGauge->CurValue(), free_after);
    // The key pads the bank number to two digits: bank 7 is stored under User07, with the full
    // path as its value.
    EXPECT_EQ(SbwinIni().ReadString("UserBank", "User07", ""), piano.string());
    EXPECT_EQ(ub->LSBKFile->text(), "PIANO.SBK");
    // Bank() writes two presets, Piano and Strings, when it is given no list.
    EXPECT_EQ(ub->LNrInstr->text(), "2 instruments defined");
    EXPECT_EQ(ub->LSBKdescr->text().toStdString(), window->Context().Manager.AweGetBankInfo(7));
    EXPECT_EQ(MeridolaIni().ReadString("General", "SBKPath", ""), bank_dir.string());
    // One change to the wait cursor and one back, in that order: a nested or repeated change would
    // show up as extra entries.
    EXPECT_EQ(user.CursorChanges(),
              (std::vector<platform::Cursor>{platform::Cursor::Wait, platform::Cursor::Arrow}));
}

TEST_F(UserBanksPage, BanksBelow100AreRecordedUnderTwoDigitKeysAndOthersNot) {
    const fs::path piano = Bank("PIANO.SBK");
    StartInBankFolder();
    // 99 and 100 lie on either side of the limit: two digits hold 99, while 100 would need a
    // third.
    LoadByDoubleClick("PIANO.SBK", 99);
    LoadByDoubleClick("PIANO.SBK", 100);
    // Comparing the full key list also rules out a User100 or a shortened key for bank 100.
    EXPECT_EQ(UserBankKeys(), (std::vector<std::string>{"User99"}));
    EXPECT_EQ(SbwinIni().ReadString("UserBank", "User99", ""), piano.string());
    EXPECT_EQ(CardBanks().count(100), 1u);
    EXPECT_EQ(ub->LSBKFile->text(), "PIANO.SBK"); // shown, though not recorded
}

TEST_F(UserBanksPage, TheSelectedBankShowsTheFileRecordedForIt) {
    // Nothing creates these two files, so the label can come from the record alone. It shows the
    // name without its folder, in capitals: /banks/gm/Piano_2.sbk becomes PIANO_2.SBK.
    SbwinIni().WriteString("UserBank", "User42", "/banks/strings.sbk");
    SbwinIni().WriteString("UserBank", "User07", "/banks/gm/Piano_2.sbk");
    StartInBankFolder();
    // Bank 8 has no record and 100 is beyond the recorded range, so both must blank the label.
    // Returning to 42 shows that the name comes back after a blank.
    const std::pair<int, const char*> cases[] = {
        {42, "STRINGS.SBK"}, {7, "PIANO_2.SBK"}, {8, ""}, {100, ""}, {42, "STRINGS.SBK"}};
    for (const auto& [bank, shown] : cases) {
        ub->SpinBank->SetValue(bank);
        EXPECT_EQ(ub->LSBKFile->text(), shown) << bank;
        EXPECT_EQ(window->Context().UserBank, bank);
    }
}

TEST_F(UserBanksPage, AFailedLoadKeepsTheRecordOfTheBank) {
    // The file starts with a RIFF tag but holds no SoundFont, so it is listed by its extension and
    // fails when its contents are read.
    testsupport::WriteFile(bank_dir / "BAD.SBK", "RIFF\x04\0\0\0junkjunkjunk");
    SbwinIni().WriteString("UserBank", "User07", "/old/old.sbk");
    StartInBankFolder();
    const int free_before = CardFreeK();
    LoadByDoubleClick("BAD.SBK", 7);
    // One failure gives two boxes in this order: first the loader's with the reason, then the
    // page's own.
    EXPECT_EQ(user.BoxTexts(),
              (std::vector<std::string>{"Cannot load .SBK file !\nThe file is not a SoundFont.",
                                        "Error loading user bank !"}));
    EXPECT_TRUE(CardBanks().empty());
    EXPECT_EQ(CardFreeK(), free_before);
    EXPECT_EQ(SbwinIni().ReadString("UserBank", "User07", ""), "/old/old.sbk");
    // The label still follows the kept record, /old/old.sbk, and not the file that was just tried.
    EXPECT_EQ(ub->LSBKFile->text(), "OLD.SBK");
    EXPECT_EQ(user.CursorChanges().back(), platform::Cursor::Arrow);
}

TEST_F(UserBanksPage, AFailedLoadSaysWhyOnTheBoxsSecondLine) {
    // Just under 145,000 K with its headers, far more than the 28 MB card has free.
    bank_sample_bytes = 145000 * 1024 - 600;
    Bank("HUGE.SBK");
    // Bank() reads this field when it is called, so HUGE.SBK keeps its size and the files written
    // from here on are small again.
    bank_sample_bytes = 64 * 1024;
    Bank("GONE.SBK");
    StartInBankFolder();
    // 28 MB is 28 * 1024 = 28,672 K. The expected message and the gauge checks below use this
    // number, so the test stops here if the card starts with another.
    ASSERT_EQ(CardFreeK(), 28672);
    const struct Case {
        const char* file;
        bool removed_after_choice;
        std::string reason;
    } cases[] = {
        {"HUGE.SBK", false, "The file needs 145,000 K of sound memory; 28,672 K are free."},
        {"GONE.SBK", true, "The file cannot be read: No such file or directory."},
    };
    // GONE.SBK must exist while the folder is listed and the file is selected, and vanish before
    // the double-click. The list still holds its row, so Item() finds it and the load meets the
    // missing file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        user.Clear();
        Select(c.file);
        if (c.removed_after_choice)
            fs::remove(bank_dir / c.file);
        DoubleClick(ub->SBKFileBox, Item(c.file));
        EXPECT_EQ(user.BoxTexts(), (std::vector<std::string>{"Cannot load .SBK file !\n" + c.reason,
                                                             "Error loading user bank !"}));
        EXPECT_TRUE(CardBanks().empty());
        EXPECT_EQ(ub->RAMGauge->CurValue(), 28672);
    }
}

TEST_F(UserBanksPage, ClearingABankFreesItsMemoryAndEmptiesItsRecord) {
    Bank("PIANO.SBK");
    StartInBankFolder();
    const int free_before = CardFreeK();
    LoadByDoubleClick("PIANO.SBK", 3);
    ASSERT_EQ(CardBanks().count(3), 1u);
    // The button clears the bank in the spin box, still 3 from the load.
    QTest::mouseClick(ub->BSBKClear, Qt::LeftButton);
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_TRUE(CardBanks().empty());
    EXPECT_EQ(CardFreeK(), free_before);
    EXPECT_EQ(ub->RAMGauge->CurValue(), free_before);
    EXPECT_EQ(UserBankKeys(), (std::vector<std::string>{"User03"}));
    // The default "unset" would come back if the key were gone; the empty result shows that the
    // key stays with an empty value.
    EXPECT_EQ(SbwinIni().ReadString("UserBank", "User03", "unset"), "");
    EXPECT_TRUE(ub->LSBKFile->text().isEmpty());
    EXPECT_TRUE(ub->LSBKdescr->text().isEmpty());
    EXPECT_TRUE(ub->LNrInstr->text().isEmpty());
}

TEST_F(UserBanksPage, AnEmulationChangeReadsTheSoundMemoryIntoTheGauge) {
    Bank("PIANO.SBK");
    StartInBankFolder();
    const int free_before = CardFreeK();
    LoadByDoubleClick("PIANO.SBK", 5);
    ASSERT_LT(ub->RAMGauge->CurValue(), free_before);
    window->Context().Manager.AweClearUserBank(
        5); // behind the group's back: the gauge does not see it yet
    ASSERT_EQ(CardFreeK(), free_before);
    EXPECT_LT(ub->RAMGauge->CurValue(), free_before);
    // The gauge was stale until here, so it can reach the card's figure only if the choice of
    // another emulation reads the memory again.
    Pick(window->Instrument->SelectSyn, 1);
    EXPECT_EQ(ub->RAMGauge->CurValue(), free_before);
}

TEST_F(UserBanksPage, ASystemDeviceIsClosedAroundTheLoadAndTheManagerRouteIsLeftAlone) {
    Bank("PIANO.SBK");
    StartInBankFolder();
    LoadByDoubleClick("PIANO.SBK", 2);
    // No system device has been picked yet, so the first load has nothing to close or reopen and
    // must not create the monitor's log.
    EXPECT_FALSE(window->Context().Midi.DeviceOpen);
    EXPECT_FALSE(fs::exists(windir.file("MIDIMON.LOG")));

    const int monitor = window->Devices->LMidiDevs->findText("MIDI Monitor");
    ASSERT_GT(monitor, 0);
    Pick(window->Devices->LMidiDevs, monitor);
    ASSERT_TRUE(window->Context().Midi.DeviceOpen);
    // Opening the monitor may already have written to the log; with the file removed, what is read
    // below comes from the load.
    fs::remove(windir.file("MIDIMON.LOG"));
    LoadByDoubleClick("PIANO.SBK", 3);
    // Closing sends All Notes Off on every channel; the device is open again afterwards.
    const std::string log = testsupport::ReadFile(windir.file("MIDIMON.LOG"));
    // Controller 7B hex (123) is All Notes Off. B0 is the first channel and BF the sixteenth, so
    // the two checks cover both ends of the range.
    EXPECT_NE(log.find("B0 7B 00"), std::string::npos) << log;
    EXPECT_NE(log.find("BF 7B 00"), std::string::npos) << log;
    EXPECT_TRUE(window->Context().Midi.DeviceOpen);
}

TEST_F(UserBanksPage, TheSysExMakesTheDriverLoadTheSelectedFileIntoTheBank) {
    const fs::path piano = Bank("PIANO.SBK");
    StartInBankFolder();
    QTest::mouseClick(ub->SBKSysEx, Qt::LeftButton); // nothing selected: nothing happens
    EXPECT_TRUE(user.SaveRequests().empty());

    ub->SpinBank->SetValue(3);
    Select("PIANO.SBK");
    const fs::path syx = bank_dir / "piano3.syx";
    // The answer is queued before the click, because the save dialog is answered while the click
    // is being handled.
    user.QueueSaveFile(syx.string());
    QTest::mouseClick(ub->SBKSysEx, Qt::LeftButton);
    ASSERT_EQ(user.SaveRequests().size(), 1u);
    const auto request = user.SaveRequests().front();
    EXPECT_EQ(request.title, "Save SysEx: PIANO.SBK as user bank 3");
    EXPECT_EQ(request.default_extension, "SYX");
    EXPECT_EQ(request.file_name, "*.SYX");
    EXPECT_EQ(request.filter, "Cakewalk sysex files|*.syx");
    // F0 and F7 open and close a system exclusive message; the byte 03 is the bank chosen above,
    // followed by the file's full path. The literal is split after F0 because A is also a hex
    // digit: joined, the escape would run on into the A of AWE32U.
    std::string expected = "\xF0"
                           "AWE32U\x03" +
                           piano.string() + "\xF7";
    EXPECT_EQ(testsupport::ReadFile(syx), expected);
    EXPECT_TRUE(CardBanks().empty()); // the card is not touched
}

TEST_F(UserBanksPage, ThePopupOffersTheFileCommandsOnlyWithAFileSelected) {
    Bank("PIANO.SBK");
    StartInBankFolder();
    const std::vector<QAction*> commands{ub->sbkInfo, ub->sbkEdit, ub->sbkSaveSysEx, ub->sbkLoad,
                                         ub->sbkDel};
    // Four pixels above the bottom edge, well below the single row at the top of the list, so no
    // file lies under the point.
    const QPoint empty_area(ub->SBKFileBox->viewport()->width() / 2,
                            ub->SBKFileBox->viewport()->height() - 4);
    // Sending the context menu event directly, without a mouse press before it, leaves the
    // selection as it was.
    QContextMenuEvent no_file(QContextMenuEvent::Mouse, empty_area);
    QApplication::sendEvent(ub->SBKFileBox->viewport(), &no_file);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    for (QAction* command : commands)
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    EXPECT_TRUE(ub->sbkCancel->isEnabled());
    ub->SBKPopup->hide();

    Select("PIANO.SBK");
    QContextMenuEvent on_file(QContextMenuEvent::Mouse, Center(Item("PIANO.SBK")));
    QApplication::sendEvent(ub->SBKFileBox->viewport(), &on_file);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    for (QAction* command : commands)
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    ub->SBKPopup->hide();
}

TEST_F(UserBanksPage, InfoListsThePresetsOfTheFileSortedByBankAndNumber) {
    // Each preset is given as name, number, bank, while the dialog prints the bank first: {"Bass",
    // 3, 1} becomes "001  003: Bass". Drums has number 0 but comes last, because bank 128 sorts
    // before the number is looked at.
    Bank("piano.sbk", {{"Piano", 5, 0}, {"Drums", 0, 128}, {"Bass", 3, 1}, {"Organ", 0, 0}});
    StartInBankFolder();
    Select("piano.sbk");
    banks::TfrmSBK* dialog = window->frmSBK.get();
    QStringList lines;
    bool was_modal = false;
    // The command below blocks in the modal dialog's event loop. This timer, set beforehand, fires
    // inside that loop, reads the dialog and closes it; without it the test would hang.
    QTimer::singleShot(0, dialog, [&] {
        was_modal = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        for (int i = 0; i < dialog->LstInstr->count(); ++i)
            lines << dialog->LstInstr->item(i)->text();
        QTest::mouseClick(dialog->Close, Qt::LeftButton);
    });
    ub->sbkInfo->trigger();
    EXPECT_TRUE(was_modal);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(lines, (QStringList{"000  000: Organ", "000  005: Piano", "001  003: Bass",
                                  "128  000: Drums"}));
    EXPECT_EQ(dialog->windowTitle(), "PIANO.SBK information");
    EXPECT_EQ(dialog->LInstr->text(), "4 Instruments:");
    // The size is in whole K, with the remainder of the division dropped.
    EXPECT_EQ(dialog->LSize->text(),
              QStringLiteral("File size: %1K").arg(fs::file_size(bank_dir / "piano.sbk") / 1024));
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(UserBanksPage, TheInformationDialogIsAsWideAsItsTitleNeeds) {
    const char* const files[] = {"A.SBK", "FLUIDR3_GM.SF2",
                                 "A_GENERAL_MIDI_BANK_WITH_A_RATHER_LONG_NAME.SF2"};
    for (const char* file : files)
        Bank(file);
    StartInBankFolder();
    banks::TfrmSBK* dialog = window->frmSBK.get();
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Select(file);
        QString title;
        int width = 0, list_right = 0, close_middle = 0;
        // The sizes are copied while the dialog is open, and reject() then ends its loop so that
        // the command returns.
        QTimer::singleShot(0, dialog, [&] {
            title = dialog->windowTitle();
            width = dialog->width();
            list_right = dialog->LstInstr->geometry().right();
            close_middle = dialog->Close->geometry().center().x();
            dialog->reject();
        });
        ub->sbkInfo->trigger();
        ASSERT_TRUE(title.endsWith(" information"));
        // The title as the window system shows it, with the program's name Qt adds.
        const QString shown =
            title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
        EXPECT_GE(width, testsupport::TitleBarNeeds(shown));
        // The constant is the least width: a short title such as that of A.SBK must not make the
        // dialog narrower.
        EXPECT_GE(width, banks::TfrmSBK::kClientWidth);
        EXPECT_EQ(dialog->height(), banks::TfrmSBK::kClientHeight);
        // QRect::right() is the last pixel inside, left + width - 1. In a dialog 400 wide, a list
        // from 8 with 8 free at the end has its right at 391, which is 400 - 9.
        EXPECT_EQ(list_right, width - 9); // the list spans the dialog, 8 pixels each side
        // One pixel of slack, because halving an odd width rounds.
        EXPECT_NEAR(close_middle, width / 2, 1);
    }
    EXPECT_TRUE(user.Boxes().empty());
}

// The bank's and its presets' names are bytes of the Windows character set: 0x80 is the euro
// sign and 0x99 the trade mark sign, in the group, the instrument lists and the dialog alike.
TEST_F(UserBanksPage, NamesInTheWindowsCharacterSetShowAsSuch) {
    testsupport::TestSoundFont font;
    font.name = "Caf\x80 Bank\x99";
    font.presets = {{"Piano\x80\x99", 0, 0}};
    font.sample_bytes = 1024;
    testsupport::WriteSoundFont(bank_dir / "EURO.SBK", font);
    StartInBankFolder();
    LoadByDoubleClick("EURO.SBK", 1);
    ASSERT_TRUE(user.Boxes().empty());
    const QString euro = QString::fromUtf8("\u20AC"), trade_mark = QString::fromUtf8("\u2122");
    EXPECT_EQ(ub->LSBKdescr->text(), "Caf" + euro + " Bank" + trade_mark);
    // Choosing user bank 1 in the instrument group fills its list with that bank's presets.
    window->Instrument->SUBank->SetValue(1);
    EXPECT_EQ(window->Instrument->UInstr->itemText(0), "000:Piano" + euro + trade_mark);

    banks::TfrmSBK* dialog = window->frmSBK.get();
    QString line;
    QTimer::singleShot(0, dialog, [&] {
        // An empty list gives an empty line, so the comparison fails cleanly instead of reading
        // through a null item.
        line = dialog->LstInstr->count() > 0 ? dialog->LstInstr->item(0)->text() : QString();
        dialog->accept();
    });
    ub->sbkInfo->trigger();
    EXPECT_EQ(line, "000  000: Piano" + euro + trade_mark);
}

TEST_F(UserBanksPage, InfoOnAFileThatCannotBeReadShowsAnErrorAndNoDialog) {
    testsupport::WriteFile(bank_dir / "TINY.SBK", "RIFF");
    StartInBankFolder();
    Select("TINY.SBK");
    bool shown = false;
    // If the dialog did open, this would note it and close it, so that a failing test does not
    // hang.
    QTimer::singleShot(0, window->frmSBK.get(), [&] {
        shown = window->frmSBK->isVisible();
        window->frmSBK->reject();
    });
    ub->sbkInfo->trigger();
    // With no dialog there is no inner event loop, so the timer is still waiting; it has to run
    // here, before the check of shown and while that variable still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(user.BoxTexts(), (std::vector<std::string>{"Error reading soundfont bank !"}));
}

// The editor script has a folder of its own, so neither it nor its output appears in the folder
// that the browser shows.
class EditorCommand : public UserBanksPage {
protected:
    fs::path tools = testsupport::MakeTempFolder("meridola-editor");
    void TearDown() override {
        UserBanksPage::TearDown();
        fs::remove_all(tools);
    }
    // An editor that records its arguments, one a line, and takes a moment to end.
    fs::path Editor() {
        const fs::path script = tools / "editor.sh";
        // Writes the number of arguments and then the arguments to a file named after the script,
        // editor.sh.args. The 0.3 seconds of sleep give a test time to look at the window while
        // the editor runs.
        testsupport::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n"
                                       "sleep 0.3\n");
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    std::string EditorArgs() { return testsupport::ReadFile(tools / "editor.sh.args"); }
};

TEST_F(EditorCommand, TheEditorFromSbwinIniGetsThePathAsOneArgumentAndIsKept) {
    // A shell would split this name at the space, end the command at the semicolon and run $(x),
    // so the name arrives whole only if it is passed as a single argument.
    const fs::path bank = Bank("my bank;$(x).sbk");
    // The quotes belong to the stored value: they mark off the program's path from its option -e.
    SbwinIni().WriteString("General", "SBKEdit", "\"" + Editor().string() + "\" -e");
    StartInBankFolder();
    Select("my bank;$(x).sbk");
    bool minimised_meanwhile = false;
    // 100 ms falls within the script's 300 ms, and the timer fires in time only if the command
    // handles events while it waits.
    QTimer::singleShot(100, window.get(), [&] { minimised_meanwhile = window->isMinimized(); });
    ub->sbkEdit->trigger();
    EXPECT_TRUE(minimised_meanwhile); // and the window's events ran during the wait
    // Two arguments: the option from the setting, then the path in one piece.
    EXPECT_EQ(EditorArgs(), "2\n-e\n" + bank.string() + "\n");
    // The command was seeded in SBWIN.INI; after the first use it is also stored in MERIDOLA.INI.
    EXPECT_EQ(MeridolaIni().ReadString("General", "SBKEditor", ""),
              "\"" + (tools / "editor.sh").string() + "\" -e");
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(EditorCommand, StartFailuresAreReportedAndLeaveTheWindowMinimised) {
    Bank("PIANO.SBK");
    const fs::path not_executable = tools / "plain";
    testsupport::WriteFile(not_executable, "#!/bin/sh\n");
    // The file exists but has no execute permission, which sets a failed launch apart from a
    // missing file.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    StartInBankFolder();
    Select("PIANO.SBK");
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}}, // no editor anywhere: nothing said
        {(tools / "missing").string(), {"File not found!"}},
        {not_executable.string(),
         {"Error launching SBKEditor. Perhaps you should modify MERIDOLA.INI"}},
    };
    for (const auto& [editor, boxes] : cases) {
        user.Clear();
        // The case before leaves the window minimised, so it is restored here; otherwise the last
        // check could pass on that earlier state.
        window->showNormal();
        // Written while the window is already running, so the command has to read the setting each
        // time it is used.
        MeridolaIni().WriteString("General", "SBKEditor", editor);
        ub->sbkEdit->trigger();
        EXPECT_EQ(user.BoxTexts(), boxes) << editor;
        EXPECT_TRUE(window->isMinimized()) << editor;
    }
}

TEST_F(UserBanksPage, DeletingAFileAsksFirstAndOnlyYesDeletes) {
    const fs::path piano = Bank("piano.sbk");
    StartInBankFolder();
    for (auto answer : {platform::MsgResult::No, platform::MsgResult::Cancel}) {
        Select("piano.sbk");
        // Queued before the command, which asks its question before it returns.
        user.QueueAnswer(answer);
        ub->sbkDel->trigger();
        EXPECT_TRUE(fs::exists(piano));
    }
    // One box for each refusal: a Cancel is asked about and obeyed just as a No is.
    ASSERT_EQ(user.Boxes().size(), 2u);
    const testsupport::RecordedBox box = user.Boxes().front();
    EXPECT_EQ(box.text, "PIANO.SBK will be deleted !\r Are you sure ?");
    EXPECT_EQ(box.type, platform::MsgType::Confirmation);
    EXPECT_EQ(box.buttons, unsigned{platform::mbYes | platform::mbNo | platform::mbCancel});

    Select("piano.sbk");
    user.QueueAnswer(platform::MsgResult::Yes);
    ub->sbkDel->trigger();
    EXPECT_FALSE(fs::exists(piano));
    // The row must leave the list along with the file.
    EXPECT_EQ(Item("piano.sbk"), nullptr);
    EXPECT_TRUE(window->Context().CaptureKeys); // back on after the box
}

} // namespace
