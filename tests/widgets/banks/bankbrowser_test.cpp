// The bank browser under a user's mouse: the file list's popup and the kinds of bank files it
// lists and loads.
#include "banks/userbanks.h"

#include "platform/qt/directorylistbox.h"
#include "platform/qt/filelistbox.h"
#include "tests/widgets/banks/bankfolder.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QWindow>

namespace {

class BankBrowser : public BankFolder {
protected:
    BankBrowser() { bank_sample_bytes = 16 * 1024; }

    QPoint InWindow(QListWidgetItem* item) {
        QWidget* viewport = ub->SBKFileBox->viewport();
        return viewport->mapTo(window.get(), ub->SBKFileBox->visualItemRect(item).center());
    }
    // Press and release as the window system delivers them, to the top-level window; the
    // press of the right button also asks for the context menu.
    void Click(QListWidgetItem* item, Qt::MouseButton button) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window->windowHandle(), button, {}, InWindow(item));
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (int i = 0; i < ub->SBKFileBox->count(); ++i)
            names.push_back(ub->SBKFileBox->item(i)->text().toStdString());
        return names;
    }
    std::string Selected() const { return ub->SBKFileBox->FileName().toStdString(); }
    std::vector<QAction*> Commands() const {
        return {ub->sbkInfo, ub->sbkEdit, ub->sbkSaveSysEx, ub->sbkLoad, ub->sbkDel};
    }
};

TEST_F(BankBrowser, ARightClickOpensTheMenuAndLeavesTheSelectionAlone) {
    Bank("A.SBK");
    Bank("B.SBK");
    StartInBankFolder();

    // Nothing selected: a right-click on a file selects nothing and the commands stay off.
    Click(Item("B.SBK"), Qt::RightButton);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    EXPECT_EQ(Selected(), "");
    for (QAction* command : Commands())
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    ub->SBKPopup->hide();

    // A selected: the commands act on A, whichever file was right-clicked.
    Click(Item("A.SBK"), Qt::LeftButton);
    ASSERT_EQ(Selected(), "A.SBK");
    Click(Item("B.SBK"), Qt::RightButton);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    EXPECT_EQ(Selected(), "A.SBK");
    for (QAction* command : Commands())
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    ub->SBKPopup->hide();
    EXPECT_EQ(Selected(), "A.SBK");
}

// With the popup open its letters choose its commands: S is "Save SysEx", not a note.
TEST_F(BankBrowser, ThePopupsLettersChooseItsCommandsWhileCaptureIsOn) {
    Bank("A.SBK");
    StartInBankFolder();
    ASSERT_TRUE(window->Context().CaptureKeys);
    Click(Item("A.SBK"), Qt::LeftButton);
    Send(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t"); // held while the menu opens
    Click(Item("A.SBK"), Qt::RightButton);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    EXPECT_FALSE(window->Context().CaptureKeys);
    EXPECT_EQ(sent, (Messages{0x644390, 0x644380}));
    sent.clear();
    Send(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    Send(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_FALSE(ub->SBKPopup->isVisible());
    EXPECT_EQ(user.SaveRequests().size(), 1u); // the command ran (its dialog was cancelled)
    // No note struck; the release after the menu closed is a key-up as any other.
    EXPECT_EQ(sent, (Messages{0x642581}));
    // Closed: the keys play again.
    EXPECT_TRUE(window->Context().CaptureKeys);
    sent.clear();
    Press(Qt::Key_Q, "q");
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80}));

    // Closed without a choice: capture comes back too.
    Click(Item("A.SBK"), Qt::RightButton);
    ASSERT_TRUE(ub->SBKPopup->isVisible());
    Send(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(ub->SBKPopup->isVisible());
    EXPECT_TRUE(window->Context().CaptureKeys);
}

TEST_F(BankBrowser, SoundFontsOfBothExtensionsInAnyCaseAreListedAndLoad) {
    const fs::path sbk = Bank("piano.sbk");
    const fs::path sf2 = Bank("Strings.sf2");
    const fs::path upper = Bank("ORGAN.SF2");
    const fs::path mixed = Bank("bass.Sf2");
    testsupport::WriteFile(bank_dir / "notes.txt", "x");
    testsupport::WriteFile(bank_dir / "song.mid", "MThd");
    StartInBankFolder();
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"bass.Sf2", "ORGAN.SF2", "piano.sbk", "Strings.sf2"}));

    const std::pair<QString, fs::path> loads[] = {
        {"Strings.sf2", sf2}, {"ORGAN.SF2", upper}, {"bass.Sf2", mixed}, {"piano.sbk", sbk}};
    int bank = 10;
    for (const auto& [name, path] : loads) {
        ub->SpinBank->SetValue(++bank);
        Click(Item(name), Qt::LeftButton);
        ASSERT_EQ(Selected(), name.toStdString());
        ub->sbkLoad->trigger();
        EXPECT_TRUE(user.Boxes().empty()) << name.toStdString();
        EXPECT_EQ(CardBanks()[bank], path.string()) << name.toStdString();
        EXPECT_EQ(ub->LSBKFile->text().toStdString(), name.toUpper().toStdString());
        EXPECT_EQ(ub->LNrInstr->text(), "2 instruments defined");
    }
    EXPECT_EQ(CardBanks().size(), 4u);
}

TEST_F(BankBrowser, AFileOfAnotherKindIsNotLoaded) {
    const fs::path bank = Bank("piano.sbk");
    fs::copy_file(bank, bank_dir / "piano.dat");
    StartInBankFolder();
    ub->SBKFileBox->SetMask(QStringLiteral("*.*"));
    Click(Item("piano.dat"), Qt::LeftButton);
    ub->sbkLoad->trigger();
    EXPECT_TRUE(CardBanks().empty());
    EXPECT_EQ(user.BoxTexts(), (std::vector<std::string>{"Error loading user bank !"}));
}

} // namespace
