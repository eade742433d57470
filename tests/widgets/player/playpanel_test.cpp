// The MIDI file player panel driven through real clicks and drags, its sequencer on a clock of
// the test's, playing through the MIDI Mapper into the MIDI Monitor.
#include "player/playpanel.h"

#include "controls/drggauge.h"
#include "platform/windows/inifile.h"
#include "platform/windows/midiout.h"
#include "platform/windows/profile.h"
#include "station/context.h"
#include "station/devicelist.h"
#include "station/midiout.h"
#include "station/settings.h"
#include "tests/support/nullportbus.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using platform::btPause;
using platform::btPlay;
using platform::btStop;
using platform::ButtonBit;

namespace {

using smftest::B;
using smftest::Chunk;

// 120,000 ms at 120 beats a minute and 96 ticks a quarter: program 3 and a note at the start,
// a second note at 60,000 ms, the end at 120,000 ms.
std::string LongSong() {
    // Deltas are variable-length, seven bits to a byte: D9 20 is 89 * 128 + 32 = 11424 ticks,
    // which with the 96 of the first note makes 11520, or 120 quarters of 500 ms. DA 00 is another
    // 11520, up to 120,000 ms. No tempo event is written, so the MIDI default of 120 beats holds.
    // The second note has no note-off of its own, and the test of the song's end relies on that.
    const std::string track = B({0x00, 0xC0, 0x03, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00,
                                 0xD9, 0x20, 0x90, 0x40, 0x64, 0xDA, 0x00, 0xFF, 0x2F, 0x00});
    // Three big-endian words: format 0, one track, 96 ticks a quarter.
    return Chunk("MThd", B({0, 0, 0, 1, 0, 96})) + Chunk("MTrk", track);
}

// Clicks and keys go to real widgets, dialogs and message boxes to the scripted services, and
// notes through the Mapper to the Monitor, whose log the tests read back. Song time moves where a
// test adds to now_us; then Service() sends what has become due, or a timer tick brings the gauge
// up to date. Members are built in declaration order and destroyed in reverse, so what others are
// built from stands above them.
class PlayPanelTest : public ::testing::Test {
protected:
    // The drivers are unloaded first, so that none left by an earlier test carries over, and the
    // Mapper's target is in SYSTEM.INI before there is a list or panel that could open it.
    void SetUp() override {
        platform::SetUserServices(&user);
        platform::UnloadMidiDrivers();
        platform::WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                                            std::string_view("MIDI Monitor"), "SYSTEM.INI");
        ctx.MeridolaIni.emplace((program_dir / "MERIDOLA.INI").string());
        // Stands for the check box CaptureKeys is set back from after a dialog; it answers true,
        // so the tests can expect capture to be on again.
        ctx.CaptureCheckBoxChecked = [] { return true; };
        ctx.CaptureKeys = true;
        devices = std::make_unique<station::DeviceList>(ctx, &page);
        // Filling comes first, so that there is an entry to select. The tests therefore start on
        // the manager's route, entry 0.
        devices->FillMidiDeviceList();
        devices->SelectManagerEntry();
        // The clock reads now_us at the moment of the call, so a test moves the song by adding
        // microseconds, without waiting.
        panel =
            std::make_unique<player::PlayPanel>(ctx, *devices, &page, [this] { return now_us; });
        // Shown after its children are built: Qt leaves a child hidden when it is added to a
        // parent already on screen.
        page.resize(486, 300);
        page.show();
        testsupport::WriteFile(music / "song.mid", LongSong());
    }
    // The panel goes before the device list it was given, and both go while the drivers and the
    // scripted services are still there for whatever they close.
    void TearDown() override {
        panel.reset();
        devices.reset();
        platform::UnloadMidiDrivers();
        platform::SetUserServices(nullptr);
        fs::remove_all(program_dir);
    }

    // Press and release at the middle of the widget; the slots connected to the click have run
    // when this returns.
    void Click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    void ClickButton(platform::TMPBtnType button) { Click(panel->MPlayer->Button(button)); }
    // The user steps the output list to `index` with the arrow keys.
    void PickDevice(int index) {
        // Real keys make the list emit the signals of a user's choice, which setCurrentIndex()
        // would not do in full. The entries passed on the way are selected too. `index` must be an
        // entry of the list: past either end the keys no longer move it and the loop would not
        // finish.
        QComboBox* list = devices->LMidiDevs;
        while (list->currentIndex() < index)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index)
            QTest::keyClick(list, Qt::Key_Up);
    }
    int DeviceEntry(const std::string& name) {
        // Gives -1 when no entry has exactly this text. Entry 0 is the manager's, so a system
        // device is found at 1 or above.
        return devices->LMidiDevs->findText(QString::fromStdString(name));
    }
    // Switches the player on, choosing `file` in the dialog.
    void SwitchOnWith(const fs::path& file) {
        // Queued before the click, because the dialog is answered while the click is being
        // handled.
        user.QueueOpenFile(file.string());
        Click(panel->UseMPlayer);
    }
    void DropGaugeAt(int x) {
        // Press and release fall on the same point: the press sets the gauge's value and the
        // release asks for the seek, with no move between.
        controls::TDragGauge* gauge = panel->GMIDFile;
        const QPoint at(x, gauge->height() / 2);
        QTest::mousePress(gauge, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(gauge, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Cuts whatever stands before the first space of a log line, leaving the bytes, such as "90 3C
    // 64". A line without a space stays whole, since npos + 1 is 0.
    std::vector<std::string> Logged() const {
        std::vector<std::string> messages;
        std::istringstream in(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
        for (std::string line; std::getline(in, line);)
            messages.push_back(line.substr(line.find(' ') + 1));
        return messages;
    }
    std::uint32_t PositionMs() {
        // Set beforehand, so a call that wrote nothing would read as 0.
        std::uint32_t ms = 0;
        panel->MPlayer->Sequencer().Position(ms);
        return ms;
    }

    // First of the members and so the last destroyed: SYSTEM.INI and MIDIMON.LOG have their place
    // here as long as the others live.
    testsupport::TempWindowsDirectory windir;
    fs::path program_dir = testsupport::MakeTempFolder("meridola-program");
    // Needs program_dir, which must stay declared above it. The folder exists before SetUp()
    // writes the song into it.
    fs::path music = [this] {
        fs::create_directories(program_dir / "music");
        return program_dir / "music";
    }();
    testsupport::ScriptedUserServices user;
    // Filled by the callback of midi, and so declared before it.
    std::vector<std::uint32_t> manager_sent;
    station::MidiOutput midi{[this](std::uint32_t m) { manager_sent.push_back(m); }};
    testsupport::NullPortBus bus;
    station::AppContext ctx{midi, bus};
    // Parent of the list and the panel; declared above them, it outlives them.
    QWidget page;
    std::unique_ptr<station::DeviceList> devices;
    std::unique_ptr<player::PlayPanel> panel;
    // In microseconds. The start at 5 seconds rather than 0 would expose a position taken from the
    // clock itself instead of from the time since Play.
    std::int64_t now_us = 5000000;
};

TEST_F(PlayPanelTest, StartsOffWithNothingToPress) {
    EXPECT_EQ(panel->UseMPlayer->text(), "MIDI Player");
    EXPECT_FALSE(panel->UseMPlayer->isChecked());
    EXPECT_FALSE(panel->OpenMidFile->isEnabled());
    EXPECT_EQ(panel->OpenMidFile->toolTip(), "Open MIDI file");
    EXPECT_EQ(panel->LMidfCaption->text(), "Midi file:");
    EXPECT_EQ(panel->LMidf->text(), "(none)");
    EXPECT_EQ(panel->MPlayer->toolTip(), "Playing controls");
    // A mask with one bit for each button; zero means that none can be pressed, which the loop
    // confirms on the buttons themselves.
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), 0u);
    for (auto button : {btPlay, btPause, btStop})
        EXPECT_FALSE(panel->MPlayer->Button(button)->isEnabled());
    EXPECT_EQ(panel->GMIDFile->toolTip(), "You can drag to a new position");
    EXPECT_EQ(panel->GMIDFile->BarColor(), QColor(0, 0, 128));
    EXPECT_EQ(panel->GMIDFile->TextStyle(), controls::tsNone);
    EXPECT_EQ(panel->GMIDFile->MaxValue(), 100);
    EXPECT_FALSE(panel->MIDTimer->isActive());
    // In milliseconds; the test that waits 600 ms for a real tick depends on it.
    EXPECT_EQ(panel->MIDTimer->interval(), 500);
}

TEST_F(PlayPanelTest, SwitchingOnFromASystemDeviceClosesItAndGreysTheList) {
    const int monitor = DeviceEntry("MIDI Monitor");
    // Rules out both -1, not found, and 0, the manager's entry, before the arrow keys go looking
    // for it.
    ASSERT_GT(monitor, 0);
    PickDevice(monitor);
    ASSERT_TRUE(ctx.Midi.DeviceOpen);

    SwitchOnWith(music / "song.mid");
    EXPECT_FALSE(ctx.Midi.DeviceOpen);
    EXPECT_TRUE(ctx.Midi.UseManager);
    EXPECT_EQ(devices->LMidiDevs->currentIndex(), 0);
    EXPECT_FALSE(devices->LMidiDevs->isEnabled());
    // The device's close sent All Notes Off on every channel, the last on channel 16.
    ASSERT_FALSE(Logged().empty());
    EXPECT_EQ(Logged().back(), "BF 7B 00");

    ASSERT_EQ(user.OpenRequests().size(), 1u);
    EXPECT_EQ(user.OpenRequests()[0].title, "Open Midi File for playing");
    EXPECT_EQ(user.OpenRequests()[0].filter, "MIDI files|*.mid");
    EXPECT_EQ(user.OpenRequests()[0].initial_dir, "");
    EXPECT_EQ(panel->LMidf->text(), "song.mid");
    EXPECT_EQ(panel->MPlayer->FileName, (music / "song.mid").string());
    EXPECT_TRUE(panel->MPlayer->IsOpen());
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPlay));
    EXPECT_TRUE(panel->OpenMidFile->isEnabled());
    EXPECT_TRUE(ctx.CaptureKeys); // back from the check box
    EXPECT_TRUE(user.Boxes().empty());
}

// No device is picked here, so the player has nothing to close and no reason to grey the list.
TEST_F(PlayPanelTest, SwitchingOnOnTheManagerRouteLeavesTheListEnabled) {
    SwitchOnWith(music / "song.mid");
    EXPECT_EQ(devices->LMidiDevs->currentIndex(), 0);
    EXPECT_TRUE(devices->LMidiDevs->isEnabled());
    // Switching off leaves the route alone: it was the manager's before.
    Click(panel->UseMPlayer);
    EXPECT_TRUE(ctx.Midi.UseManager);
    EXPECT_FALSE(ctx.Midi.DeviceOpen);
}

TEST_F(PlayPanelTest, TheChosenFoldersIsStoredAndTheNextDialogOpensThere) {
    SwitchOnWith(music / "song.mid");
    // The folder is stored with its closing slash, while the dialog below is handed the same
    // folder without it.
    EXPECT_EQ(ctx.MeridolaIni->ReadString(station::keys::kGeneral, station::keys::kMidiPath, ""),
              music.string() + "/");
    // An empty optional is the user's Cancel.
    user.QueueOpenFile(std::nullopt);
    Click(panel->OpenMidFile);
    ASSERT_EQ(user.OpenRequests().size(), 2u);
    EXPECT_EQ(user.OpenRequests()[1].initial_dir, music.string());
    // A cancelled choice keeps the file shown and the sequencer open on it.
    EXPECT_EQ(panel->LMidf->text(), "song.mid");
    EXPECT_TRUE(panel->MPlayer->IsOpen());
}

// With no earlier file to fall back on, the cancelled dialog unchecks the box that the click had
// just checked.
TEST_F(PlayPanelTest, CancellingTheDialogAtSwitchingOnLeavesThePlayerOff) {
    user.QueueOpenFile(std::nullopt);
    Click(panel->UseMPlayer);
    EXPECT_FALSE(panel->UseMPlayer->isChecked());
    EXPECT_FALSE(panel->OpenMidFile->isEnabled());
    EXPECT_EQ(panel->LMidf->text(), "(none)");
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), 0u);
}

TEST_F(PlayPanelTest, AfterACancelledLaterChoiceThePlayerCanBeSwitchedOnAgain) {
    SwitchOnWith(music / "song.mid");
    user.QueueOpenFile(std::nullopt);
    Click(panel->OpenMidFile);
    Click(panel->UseMPlayer); // off
    SwitchOnWith(music / "song.mid");
    EXPECT_TRUE(panel->UseMPlayer->isChecked());
    EXPECT_TRUE(panel->MPlayer->IsOpen());
    // The first switching on, the cancelled choice and the second switching on. After a cancelled
    // choice the last file is not taken up again silently, unlike the plain off and on of the last
    // player test, which stays at one request.
    EXPECT_EQ(user.OpenRequests().size(), 3u);
}

TEST_F(PlayPanelTest, PlayRunsTheTimerAndTicksShowThePositionInPercent) {
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPause) | ButtonBit(btStop));
    EXPECT_TRUE(panel->MIDTimer->isActive());
    EXPECT_EQ(panel->GMIDFile->CurValue(), 0);
    // The clock has not moved since Play, so just the two events at 0 ms are due.
    panel->MPlayer->Sequencer().Service();
    EXPECT_EQ(Logged(), (std::vector<std::string>{"C0 03", "90 3C 64"}));

    // 30 s of the song's 120 s, hence the 25 percent below. The real wait that follows adds
    // nothing, as the sequencer knows no other clock.
    now_us += 30000000;
    // A real tick of the timer.
    QTest::qWait(600);
    EXPECT_EQ(panel->GMIDFile->CurValue(), 25);
}

TEST_F(PlayPanelTest, AtTheEndTheGaugeShowsAHundredAndThePlayerStaysPlaying) {
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    // Ten seconds beyond the end of the song; the gauge must still stop at 100.
    now_us += 130000000;
    panel->MPlayer->Sequencer().Service(); // the sequencer reaches the end and stops itself
    // The tick's handler called directly, which spares the wait for the timer.
    panel->MIDTimerTimer();
    EXPECT_EQ(panel->GMIDFile->CurValue(), 100);
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPause) | ButtonBit(btStop));
    EXPECT_TRUE(panel->MIDTimer->isActive());
    EXPECT_EQ(Logged().back(), "80 40 00"); // the last note, silenced at the end
    ClickButton(btStop);
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPlay));
    EXPECT_EQ(PositionMs(), 0u);
}

TEST_F(PlayPanelTest, PauseHoldsThePositionAndASecondPausePlaysOn) {
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    // Two stretches of 12 s are played around a pause of 50 s. The gauge shows 12 / 120 = 10
    // percent in the pause and 24 / 120 = 20 percent after it; were the pause counted, it would be
    // 74 s, about 62 percent.
    now_us += 12000000;
    ClickButton(btPause);
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPause) | ButtonBit(btStop));
    now_us += 50000000;
    panel->MIDTimerTimer();
    EXPECT_EQ(panel->GMIDFile->CurValue(), 10);
    ClickButton(btPause);
    EXPECT_EQ(panel->MPlayer->Sequencer().Mode(), platform::McMode::Playing);
    now_us += 12000000;
    panel->MIDTimerTimer();
    EXPECT_EQ(panel->GMIDFile->CurValue(), 20);
}

TEST_F(PlayPanelTest, StopRewindsAndLeavesOnlyPlay) {
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    now_us += 40000000;
    panel->MIDTimerTimer();
    // Without a gauge that has moved, the zero after Stop would prove nothing.
    ASSERT_GT(panel->GMIDFile->CurValue(), 0);
    ClickButton(btStop);
    EXPECT_EQ(panel->GMIDFile->CurValue(), 0);
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPlay));
    EXPECT_FALSE(panel->MIDTimer->isActive());
    EXPECT_EQ(PositionMs(), 0u);
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(PlayPanelTest, DroppingTheGaugeAtHalfSeeksToTheMiddleAndPlaysFromThere) {
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    // A press at x sets (x + 2) * 100 / width percent.
    const int half = panel->GMIDFile->width() / 2 - 2;
    // Press and release are sent apart here, so that the stopped timer can be seen between them.
    QTest::mousePress(panel->GMIDFile, Qt::LeftButton, Qt::NoModifier,
                      QPoint(half, panel->GMIDFile->height() / 2));
    EXPECT_FALSE(panel->MIDTimer->isActive()); // no tick moves the gauge under the mouse
    QTest::mouseRelease(panel->GMIDFile, Qt::LeftButton, Qt::NoModifier,
                        QPoint(half, panel->GMIDFile->height() / 2));
    // With x = width / 2 - 2 the formula gives 50 for an even width. The position of 60,000 ms
    // below holds for exactly this value, so another one ends the test here.
    ASSERT_EQ(panel->GMIDFile->CurValue(), 50);
    EXPECT_EQ(PositionMs(), 60000u);
    EXPECT_EQ(panel->MPlayer->Sequencer().Mode(), platform::McMode::Playing);
    EXPECT_TRUE(panel->MIDTimer->isActive());
    // The second note lies exactly at the position sought, and must be sent rather than passed
    // over.
    panel->MPlayer->Sequencer().Service();
    EXPECT_EQ(Logged().back(), "90 40 64");
}

TEST_F(PlayPanelTest, DraggingWithoutAFileReportsNoDeviceAndKeepsTheTimerStopped) {
    // The player is still off, so the seek at the release finds no open song; where the gauge is
    // dropped does not matter.
    DropGaugeAt(40);
    EXPECT_EQ(user.BoxTexts(), (std::vector<std::string>{"No MCI device open"}));
    EXPECT_FALSE(panel->MIDTimer->isActive());
}

TEST_F(PlayPanelTest, ADamagedFileShowsThePlayersErrorAndIsStillChosen) {
    // The header announces six bytes and two follow.
    testsupport::WriteFile(music / "broken.mid", B({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}));
    SwitchOnWith(music / "broken.mid");
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Error);
    EXPECT_NE(user.Boxes()[0].text.find("cut short"), std::string::npos) << user.Boxes()[0].text;
    EXPECT_EQ(panel->LMidf->text(), "broken.mid");
    EXPECT_FALSE(panel->MPlayer->IsOpen());
    // The folder is remembered even though the file in it could not be opened.
    EXPECT_EQ(ctx.MeridolaIni->ReadString(station::keys::kGeneral, station::keys::kMidiPath, ""),
              music.string() + "/");
    EXPECT_TRUE(ctx.CaptureKeys);
    // Play is enabled and says why it cannot play.
    ClickButton(btPlay);
    EXPECT_EQ(user.BoxTexts().back(), "No MCI device open");
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPlay));
}

TEST_F(PlayPanelTest, SwitchingOffClosesAndHandsTheOutputBackToTheCardsDevice) {
    // The number is turned into a list entry further down, so there has to be a default device at
    // all.
    ASSERT_GE(ctx.Midi.DefaultMidiDevice, 0);
    // The output must come from a system device: on the manager's route, switching off would leave
    // it where it is.
    PickDevice(DeviceEntry("MIDI Monitor"));
    SwitchOnWith(music / "song.mid");
    ClickButton(btPlay);
    now_us += 60000000;
    panel->MIDTimerTimer();
    ASSERT_EQ(panel->GMIDFile->CurValue(), 50);

    Click(panel->UseMPlayer);
    EXPECT_FALSE(panel->MPlayer->IsOpen());
    EXPECT_FALSE(panel->MIDTimer->isActive());
    EXPECT_FALSE(panel->OpenMidFile->isEnabled());
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), 0u);
    EXPECT_EQ(panel->GMIDFile->CurValue(), 0);
    EXPECT_TRUE(devices->LMidiDevs->isEnabled());
    // Devices count from 0 and the manager holds entry 0 of the list, so device 0 is entry 1.
    EXPECT_EQ(devices->LMidiDevs->currentIndex(), ctx.Midi.DefaultMidiDevice + 1);
    EXPECT_TRUE(ctx.Midi.DeviceOpen);
    EXPECT_EQ(panel->LMidf->text(), "song.mid"); // the last choice is kept

    // On again: the same file, without a dialog.
    Click(panel->UseMPlayer);
    // Still the single request of the first switching on.
    EXPECT_EQ(user.OpenRequests().size(), 1u);
    EXPECT_TRUE(panel->MPlayer->IsOpen());
    EXPECT_EQ(panel->MPlayer->EnabledButtons(), ButtonBit(btPlay));
}

// Shared by both roundings: the gauge test computes value from position, the drop test position
// from value. Times are in milliseconds, value in percent.
struct GaugeCase {
    std::uint32_t position;
    std::uint32_t length;
    int value;
};

TEST(PlayPanelArithmetic, GaugeValueRoundsHalvesToEven) {
    // The ties go to the even neighbour: 1250 of 2000 is 62.5 and gives 62, 1 of 200 is 0.5 and
    // gives 0, 3 of 200 is 1.5 and gives 2. A length of 0 gives 0 instead of a division by zero.
    const GaugeCase cases[] = {{30000, 120000, 25}, {1250, 2000, 62}, {1500, 2000, 75},
                               {2000, 2000, 100},   {1, 200, 0},      {3, 200, 2},
                               {0, 0, 0},           {7, 1000, 1}};
    for (const GaugeCase& c : cases)
        EXPECT_EQ(player::MidiGaugeValue(c.position, c.length), c.value)
            << c.position << " of " << c.length;
}

TEST(PlayPanelArithmetic, DropPositionRoundsHalvesToEven) {
    // 25 / 100 * 10 is 2.5 exactly, 75 / 100 * 10 is 7.5.
    const GaugeCase cases[] = {{60000, 120000, 50}, {660, 2000, 33}, {2, 25, 10},
                               {8, 75, 10},         {0, 5000, 0},    {5000, 5000, 100}};
    // Length comes first here and percent second, while MidiGaugeValue takes the position first.
    // The ties give 2 for 2.5 and 8 for 7.5.
    for (const GaugeCase& c : cases)
        EXPECT_EQ(player::MidiDropPosition(c.length, c.value), c.position)
            << c.value << "% of " << c.length;
}

TEST(PlayPanelArithmetic, FoldersOfPathsAndOfTheStoredMidiPath) {
    // The part up to and including the last slash, or nothing when there is none.
    EXPECT_EQ(player::MidiFolderPart("/home/user/music/song.mid"), "/home/user/music/");
    EXPECT_EQ(player::MidiFolderPart("/song.mid"), "/");
    EXPECT_EQ(player::MidiFolderPart("song.mid"), "");
    // Drops the last slash and what follows it, so a stored folder and a full file path give the
    // same result. The root keeps its slash, as it would otherwise be empty.
    EXPECT_EQ(player::MidiDialogFolder("/home/user/music/"), "/home/user/music");
    EXPECT_EQ(player::MidiDialogFolder("/"), "/");
    EXPECT_EQ(player::MidiDialogFolder("/home/user/music/song.mid"), "/home/user/music");
    EXPECT_EQ(player::MidiDialogFolder("music"), "");
}

} // namespace
