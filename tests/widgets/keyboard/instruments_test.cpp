/*
 * Drives the instrument lists, bank fields and emulation list of the running main window and
 * checks what reaches the MIDI output, the settings file and the card. Each test prepares files or
 * card state first, then starts the window, because start-up reads them. Messages are collected in
 * sent as packed numbers with the status byte lowest: 0x05C0 is C0 05, program 5 on the first
 * channel. Once a system MIDI device is open, the messages go to that device instead, and its log
 * file is read.
 */
#include "keyboard/instruments.h"

#include "access/awemanager.h"
#include "banks/userbanks.h"
#include "tests/support/soundfontwriter.h"
#include "tests/widgets/app/pianofixture.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>

namespace {

// The pointer in belongs to the window and is set by StartOnKeyboardPage. After window.reset() it
// must not be used until the next start has set it again.
class InstrumentsPage : public PianoWindow {
protected:
    keyboard::Instruments* in = nullptr;
    void StartOnKeyboardPage() {
        Start();
        window->AWEBook->setCurrentIndex(0);
        in = window->Instrument.get();
    }
    std::string MonitorLog() { return testsupport::ReadFile(windir.file("MIDIMON.LOG")); }
};

TEST_F(InstrumentsPage, ListsHold128NumberedProgramsOfTheManagersNames) {
    StartOnKeyboardPage();
    for (QComboBox* list : {in->UInstr, in->LInstr}) {
        ASSERT_EQ(list->count(), 128);
        EXPECT_EQ(list->itemText(0), keyboard::InstrumentEntry(
                                         0, window->Context().Manager.AweGetInstrumentName(0, 0)));
        // "000:" alone is four characters, so a longer text means that a name follows the number.
        EXPECT_GT(list->itemText(0).size(), 4);
        EXPECT_TRUE(list->itemText(7).startsWith("007:"));
        EXPECT_TRUE(list->itemText(127).startsWith("127:"));
        EXPECT_EQ(list->currentIndex(), 0);
    }
}

// What an opened drop-down list shows: its rows in full, and whether it scrolls.
struct DropDown {
    double rows = 0;
    bool scrolls = false;
    bool below = false; // opens below its box, not over it
};

// Opens the list, measures it and closes it again. The exposure check is an EXPECT because the
// ASSERT macros return without a value and so cannot be used in a function that returns one.
DropDown Open(QComboBox* list) {
    list->showPopup();
    QAbstractItemView* view = list->view();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    DropDown shown;
    // The height is negative when there is no row to measure; rows then stays 0 instead of being
    // divided by it.
    const int row = view->sizeHintForRow(0);
    // Kept as a fraction so that a partly visible row counts: a view of 170 pixels with rows of 20
    // gives 8.5.
    if (row > 0)
        shown.rows = static_cast<double>(view->viewport()->height()) / row;
    // The scroll bar has a range above zero only if the entries do not all fit.
    shown.scrolls = view->verticalScrollBar()->maximum() > 0;
    // The popup has to start at least one pixel below the top edge of the box; one laid over the
    // box would start at or above that edge.
    shown.below = view->window()->geometry().top() >= list->mapToGlobal(QPoint(0, 0)).y() + 1;
    list->hidePopup();
    return shown;
}

TEST_F(InstrumentsPage, TheInstrumentListDropsDownEightRowsAndScrolls) {
    StartOnKeyboardPage();
    const DropDown shown = Open(in->UInstr);
    // Eight full rows, with room for borders but not for a ninth.
    EXPECT_GE(shown.rows, 8);
    EXPECT_LT(shown.rows, 9);
    EXPECT_TRUE(shown.scrolls);
    EXPECT_TRUE(shown.below);
}

TEST_F(InstrumentsPage, EveryDropDownOfTheWindowShowsAtMostEightRows) {
    StartOnKeyboardPage();
    const auto lists = window->findChildren<QComboBox*>();
    ASSERT_GE(lists.size(), 8); // instruments, emulation, devices, controllers, effects, mixer
    for (QComboBox* list : lists) {
        SCOPED_TRACE(list->metaObject()->className());
        // Each list as long as a user's collection of presets or devices may make it.
        const int had = list->count();
        // Filled up to 20 entries, so that every list has more than eight rows and must scroll. A
        // list that is already longer is left alone.
        for (int i = had; i < 20; ++i)
            list->addItem(QStringLiteral("entry %1").arg(i));
        const DropDown shown = Open(list);
        EXPECT_LT(shown.rows, 9);
        EXPECT_TRUE(shown.scrolls);
        // The added entries are at the end, so removing from there restores the list as it was.
        while (list->count() > had)
            list->removeItem(list->count() - 1);
    }
}

TEST_F(InstrumentsPage, ChoosingAnInstrumentSendsItsProgramOnTheRowsChannel) {
    StartOnKeyboardPage();
    Pick(in->UInstr, 3);
    Pick(in->LInstr, 1);
    // Pick passes through the entries on the way, so choosing 3 sends programs 1, 2 and 3 on
    // channel 0. The lower row sends on channel 1, hence C1.
    EXPECT_EQ(sent, (Messages{0x01C0, 0x02C0, 0x03C0, 0x01C1}));
}

TEST_F(InstrumentsPage, ABankChangeKeepsTheProgramAndSendsBankThenProgram) {
    StartOnKeyboardPage();
    Pick(in->UInstr, 5);
    sent.clear();
    in->SUBank->SetValue(8);
    // B0 00 08 selects bank 8 through controller 0. It must come before C0 05, because a bank
    // selection takes effect with the next program change.
    EXPECT_EQ(sent, (Messages{0x0800B0, 0x05C0}));
    EXPECT_EQ(in->UInstr->count(), 128);
    EXPECT_EQ(in->UInstr->currentIndex(), 5);
    EXPECT_EQ(in->UInstr->itemText(5),
              keyboard::InstrumentEntry(5, window->Context().Manager.AweGetInstrumentName(8, 5)));
}

TEST_F(InstrumentsPage, WithoutTheCardsMidiDeviceTheLowerBankOnlySendsBankAndProgram) {
    // A system whose drivers name no Sound Blaster 32 device.
    testsupport::WriteFile(windir.file("SYSTEM.INI"),
                           "[sndblst.drv]\nPort=220\n[drivers]\nmidi=midimon.drv\n");
    StartOnKeyboardPage();
    ASSERT_EQ(window->Context().Midi.DefaultMidiDevice, -1);
    const QString before = in->LInstr->itemText(0);
    in->SLBank->SetValue(8);
    EXPECT_EQ(sent, (Messages{0x0800B1, 0x00C1}));
    EXPECT_EQ(in->LInstr->itemText(0), before); // bank 0's names stay
    // Confirms that bank 8 has another name for program 0; otherwise the unchanged text above
    // would prove nothing.
    EXPECT_NE(keyboard::InstrumentEntry(0, window->Context().Manager.AweGetInstrumentName(8, 0)),
              before);
}

TEST_F(InstrumentsPage, WithTheCardsMidiDeviceTheLowerBankRebuildsItsList) {
    StartOnKeyboardPage();
    ASSERT_GE(window->Context().Midi.DefaultMidiDevice, 0);
    in->SLBank->SetValue(8);
    EXPECT_EQ(sent, (Messages{0x0800B1, 0x00C1}));
    EXPECT_EQ(in->LInstr->itemText(0),
              keyboard::InstrumentEntry(0, window->Context().Manager.AweGetInstrumentName(8, 0)));
}

TEST_F(InstrumentsPage, StartShowsTheCardsEmulationAndWritesNothing) {
    // The emulation is set through a separate manager, which is closed again before the window
    // starts and opens its own.
    awe::SilentReporter reporter; // another program's binding, before MERIDOLA starts
    awe::AweManager manager(reporter);
    ASSERT_TRUE(manager.AweOpen());
    manager.AweSetEmulation(2);
    manager.AweClose();
    StartOnKeyboardPage();
    EXPECT_EQ(in->SelectSyn->currentText(), "MT 32");
    EXPECT_EQ(in->LSynth->text(), "Synth emulation:");
    // The default "none" comes back only if the key is absent, so showing the emulation has not
    // stored it.
    EXPECT_EQ(platform::TIniFile("SBWIN.INI").ReadString("AWE32", "Synthesizer", "none"), "none");
}

TEST_F(InstrumentsPage, UserSynthIsWrittenAsThreeWithTheHourglassMeanwhile) {
    StartOnKeyboardPage();
    window->AWEBook->setCurrentIndex(1);
    Pick(in->SelectSyn, 3);
    EXPECT_EQ(platform::TIniFile("SBWIN.INI").ReadString("AWE32", "Synthesizer", ""), "3");
    ASSERT_TRUE(window->Context().Manager.AweGetEmulation() == 3);
    // The hourglass has to come first and the arrow last; changes in between are allowed.
    const auto cursors = user.CursorChanges();
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_EQ(cursors.front(), platform::Cursor::Wait);
    EXPECT_EQ(cursors.back(), platform::Cursor::Arrow);
    // The user synth's banks are empty until the user loads one.
    EXPECT_EQ(in->UInstr->itemText(0), "000:");
}

TEST_F(InstrumentsPage, AnEmulationChangeClosesTheSystemDeviceAndReopensIt) {
    StartOnKeyboardPage();
    const int monitor = window->Devices->LMidiDevs->findText("MIDI Monitor");
    ASSERT_GT(monitor, 0);
    Pick(window->Devices->LMidiDevs, monitor);
    ASSERT_TRUE(window->Context().Midi.DeviceOpen);
    // Deletes what opening the device and starting up have logged, so the log holds only the
    // traffic of the emulation change.
    fs::remove(windir.file("MIDIMON.LOG"));
    window->AWEBook->setCurrentIndex(1);
    Pick(in->SelectSyn, 1);
    std::string expected;
    // Closing sends controller 7B, all notes off, to each of the 16 channels, B0 to BF. After
    // reopening, the lower row's program follows as C1 00.
    for (int channel = 0; channel < 16; ++channel)
        expected += QStringLiteral("B%1 7B 00\n").arg(channel, 1, 16).toUpper().toStdString();
    expected += "C1 00\n";
    std::string log;
    // The first field of each log line is dropped, and only the message bytes are compared.
    for (const auto& line : QString::fromStdString(MonitorLog()).split('\n', Qt::SkipEmptyParts))
        log += line.section(' ', 1).toStdString() + "\n";
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(window->Context().Midi.DeviceOpen);
}

TEST_F(InstrumentsPage, TheUserBanksInstrumentsAreCounted) {
    StartOnKeyboardPage();
    EXPECT_TRUE(window->UserBanks->LNrInstr->text().isEmpty()); // nothing loaded: no count shown
    // The first window is destroyed before another manager opens the card and loads the bank.
    window.reset();
    testsupport::TestSoundFont font;
    font.presets = {{"Piano", 0, 0}, {"Strings", 5, 0}};
    testsupport::WriteSoundFont(windir.file("TWO.SF2"), font);
    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    ASSERT_TRUE(manager.AweOpen());
    // The font defines two presets. They are loaded into user bank 1, and the window started
    // afterwards has to count them from the card.
    manager.AweLoadBank(1, windir.file("TWO.SF2").string());
    ASSERT_EQ(manager.AweLastResult(), 0u);
    manager.AweClose();
    StartOnKeyboardPage();
    EXPECT_EQ(window->UserBanks->LNrInstr->text(), "2 instruments defined");
}

} // namespace
