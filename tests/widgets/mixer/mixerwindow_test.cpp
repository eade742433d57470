// The mixer group inside the main window, on the virtual card: what start-up, activation and
// shut-down do with it.
#include "tests/widgets/app/pianofixture.h"

#include "card/card.h"

#include "access/mixerchip.h"
#include "mixer/mixerpanel.h"
#include "station/frmname.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Adds the mixer panel and a second way to the virtual card to the main window's fixture, so a
// test can set or read levels behind the program's back.
class MixerInWindow : public PianoWindow {
protected:
    // Borrowed from the window, and fetched again by each StartMixer so that a restart does not
    // leave a test with the earlier panel.
    mixer::MixerPanel* m = nullptr;
    awe::CardPorts chip{card::Open()}; // the mixer chip as another program reaches it
    // A failed assertion here returns from this helper alone; on a first start `m` then stays
    // null.
    void StartMixer() {
        Start();
        ASSERT_FALSE(window->StartFailed());
        m = window->Mixer.get();
    }
};

TEST_F(MixerInWindow, FirstStartCreatesAnEmptyMixerDatAndShowsTheChip) {
    // Set before the start, so the values shown below must have been read from the chip.
    awe::MixerSetMaster(chip, 17);
    awe::MixerSetVoice(chip, 9);
    awe::MixerSetGain(chip, 2);
    StartMixer();
    EXPECT_EQ(m->GroupBox1->parentWidget(), window->Awe32Page);
    EXPECT_EQ(m->cmbMixer->count(), 0);
    EXPECT_EQ(m->cmbMixer->currentIndex(), -1);
    ASSERT_TRUE(fs::exists(program_dir / "MIXER.DAT"));
    EXPECT_EQ(fs::file_size(program_dir / "MIXER.DAT"), 0u);
    EXPECT_EQ(m->SldMaster->Value(), 17);
    EXPECT_EQ(m->LMaster->text(), "17");
    EXPECT_EQ(m->sldDAC->Value(), 9);
    EXPECT_EQ(m->LGain->text(), "x2");
    // The defaults of SBWIN.INI.
    EXPECT_EQ(m->STreble->Value(), 6);
    EXPECT_EQ(m->SBass->Value(), 6);
    EXPECT_EQ(m->LDTreble->text(), "6");
    EXPECT_EQ(m->LDBass->text(), "6");
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(MixerInWindow, TheEqualizerComesFromSbwinIniAndGoesBackAtExitWithThePresets) {
    platform::TIniFile sbwin("SBWIN.INI");
    sbwin.WriteInteger("AWE32", "Treble", 3);
    sbwin.WriteInteger("AWE32", "Bass", 9);
    // One 24-byte record: the name's length in byte 0, the name from byte 1, and the eight level
    // values in bytes 16 to 23.
    std::string record(24, '\0');
    record.replace(0, 5, "\x04Live");
    record.replace(16, 8, std::string("\x1F\x08\x08\x14\x14\x06\x06\x08", 8));
    testsupport::WriteFile(program_dir / "MIXER.DAT", record);
    StartMixer();
    EXPECT_EQ(m->STreble->Value(), 3);
    EXPECT_EQ(m->SBass->Value(), 9);
    EXPECT_EQ(window->Context().EqTreble, 3);
    EXPECT_EQ(window->Context().EqBass, 9);
    ASSERT_EQ(m->cmbMixer->count(), 1);
    EXPECT_EQ(m->cmbMixer->itemText(0), "Live");
    // The preset is listed but not chosen: loading the file selects nothing.
    EXPECT_EQ(m->cmbMixer->currentIndex(), -1);

    // Both equalizer values and the list now differ from what was loaded, so the checks after Stop
    // can tell a save from files left alone.
    m->STreble->SetValue(11);
    m->SBass->SetValue(0);
    m->cmbMixer->removeItem(0);
    Stop();
    EXPECT_EQ(sbwin.ReadString("AWE32", "Treble", ""), "11");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Bass", ""), "0");
    EXPECT_EQ(fs::file_size(program_dir / "MIXER.DAT"), 0u);
}

// A MIXER.DAT whose name a user wrote in another case is the one read and the one saved.
TEST_F(MixerInWindow, ALowerCaseMixerDatIsReadAndSavedInPlace) {
    std::string record(24, '\0');
    record.replace(0, 5, "\x04Live");
    record.replace(16, 8, std::string("\x1F\x08\x08\x14\x14\x06\x06\x08", 8));
    // Two equal records, so that removing one leaves a file of exactly one record, which differs
    // from the file as it was written here.
    testsupport::WriteFile(program_dir / "mixer.dat", record + record);
    StartMixer();
    ASSERT_EQ(m->cmbMixer->count(), 2);
    EXPECT_EQ(m->cmbMixer->itemText(1), "Live");
    m->cmbMixer->removeItem(0);
    Stop();
    EXPECT_EQ(testsupport::ReadFile(program_dir / "mixer.dat"), record);
    // Tells the two names apart on a file system that respects case, where a save under the other
    // name would leave a second file.
    EXPECT_FALSE(fs::exists(program_dir / "MIXER.DAT"));
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(MixerInWindow, ReturningToTheProgramShowsLevelsAnotherProgramSet) {
    StartMixer();
    // Another program sets the card meanwhile.
    awe::MixerSetMaster(chip, 5);
    awe::MixerSetMidi(chip, 28);
    awe::MixerSetBass(chip, 14);
    awe::MixerSetGain(chip, 4);
    // Activation makes the panel read the chip again; until then it still shows the old levels.
    window->AppActivate();
    EXPECT_EQ(m->SldMaster->Value(), 5);
    EXPECT_EQ(m->SldMidi->Value(), 28);
    EXPECT_EQ(m->sldBass->Value(), 14);
    EXPECT_EQ(m->LBass->text(), "14");
    EXPECT_EQ(m->LGain->text(), "x4");
    // The slider's move may write the level back, and this must leave the chip at what the other
    // program set.
    EXPECT_EQ(awe::MixerGetMaster(chip), 5);
}

TEST_F(MixerInWindow, APresetSavedThroughTheWindowsNameDialogIsRecalledAfterARestart) {
    StartMixer();
    m->SldMaster->SetValue(12);
    m->SldMidi->SetValue(30);
    station::TfrmEfx* dialog = window->Context().frmEfx;
    ASSERT_NE(dialog, nullptr);
    bool asked = false;
    // Queued before the menu click, because that click does not return until the name dialog is
    // closed; the timer fires in the dialog's event loop. The locals captured by reference are
    // still alive then.
    QTimer::singleShot(0, [&] {
        asked = dialog->isVisible();
        // Selects the offered name, so the typed one replaces it instead of being added to it.
        QTest::keyClick(dialog->efxName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->efxName, "Evening");
        QTest::keyClick(dialog->efxName, Qt::Key_Return);
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                           m->cmbMixer->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(m->cmbMixer, &menu);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m->MixerMenu->isVisible(); }));
    QTest::mouseClick(m->MixerMenu, Qt::LeftButton, {},
                      m->MixerMenu->actionGeometry(m->SaveNew).center());
    EXPECT_TRUE(asked);
    ASSERT_EQ(m->cmbMixer->currentText(), "Evening");
    EXPECT_TRUE(window->Context().CaptureKeys);
    Stop();

    // Cleared while the program is stopped, so the 12 and 30 found at the end can come from the
    // saved preset alone.
    awe::MixerSetMaster(chip, 0);
    awe::MixerSetMidi(chip, 0);
    StartMixer();
    ASSERT_EQ(m->cmbMixer->count(), 1);
    Pick(m->cmbMixer, 0);
    EXPECT_EQ(awe::MixerGetMaster(chip), 12);
    EXPECT_EQ(awe::MixerGetMidi(chip), 30);
    EXPECT_EQ(m->LMidi->text(), "30");
}

TEST_F(MixerInWindow, WithoutTheManagerLibraryMixerDatIsNotTouched) {
    // Start is called directly below because StartMixer asserts that the start succeeded.
    fs::remove(windir.file("SYSTEM") / "AWEMAN.DLL");
    Start();
    ASSERT_TRUE(window->StartFailed());
    // Stopping after a failed start must not save an empty preset list either.
    Stop();
    EXPECT_FALSE(fs::exists(program_dir / "MIXER.DAT"));
}

} // namespace
