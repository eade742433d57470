// The card view's window: a click on a key plays the chosen channel (to the MIDI Monitor,
// whose log shows the bytes), velocity by where the key is struck, the space bar the pedal;
// the strips and keys show what reaches the card's ring; every text fits its rectangle.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "card/romnames.h"
#include "platform/windows/midifile.h"
#include "platform/windows/midiout.h"
#include "tests/support/testwindir.h"
#include "view/cardpanel.h"
#include "view/channelstrip.h"
#include "view/keyboardview.h"
#include "view/viewwindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Two paths are tested. Mouse and space bar go through the window to the MIDI Monitor and are read
// back from its log; messages put into the card's ring by Card() reach the snapshot and the strips
// when the window ticks. Start() comes first in a test, since the window does not exist before it.
class CardView : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    std::unique_ptr<view::ViewWindow> window;
    // The drivers of this test's Windows directory: the MIDI Monitor logs into it.
    void SetUp() override { platform::UnloadMidiDrivers(); }
    // The window goes first, while the driver it plays to is still loaded.
    void TearDown() override {
        window.reset();
        platform::UnloadMidiDrivers();
    }
    void Start() {
        // A fixed size, since what is in sight of the keyboard and the room for texts depend on
        // it. Waiting for the exposure makes sure the layout is done before key rectangles are
        // used.
        window = std::make_unique<view::ViewWindow>("MIDI Monitor");
        window->resize(1240, 720);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The raw log, with something before the bytes of a line. The tests look for a leading space
    // and a line end around a message, so that it matches as a whole.
    std::string MonitorLog() { return testsupport::ReadFile(windir.file("MIDIMON.LOG")); }
    // Into the card's ring as a player's message reaches it, without waking an engine.
    void Card(std::uint32_t message, std::uint64_t stamp_ns = card::MonotonicNowNs()) {
        // The status is the lowest byte and the data bytes follow upwards: 0x7F4091 is 91 40 7F.
        // Nothing shows until the window looks at the ring, so tests call Tick() afterwards.
        card::RingAppendShort(card::MapEngineShared()->ring, message, stamp_ns);
    }
};

TEST_F(CardView, AClickOnAKeyPlaysTheChosenChannelLouderLowerOnTheKey) {
    Start();
    // Channels count from 0 here, so 4 gives the status bytes 94 and 84.
    window->Choose(4);
    view::KeyboardView* keys = window->Keyboard;
    const QRect c4 = keys->KeyRect(60);
    // bottom() is the last row inside the rectangle, not the one below it, so the press still hits
    // the key and gives the full velocity 7F.
    QTest::mousePress(keys, Qt::LeftButton, {}, QPoint(c4.center().x(), c4.bottom()));
    QTest::mouseRelease(keys, Qt::LeftButton, {}, QPoint(c4.center().x(), c4.bottom()));
    const QRect d4 = keys->KeyRect(62);
    QTest::mousePress(keys, Qt::LeftButton, {}, QPoint(d4.center().x(), d4.top() + 1));
    QTest::mouseRelease(keys, Qt::LeftButton, {}, QPoint(d4.center().x(), d4.top() + 1));
    const std::string log = MonitorLog();
    ASSERT_FALSE(log.empty()) << window->statusBar()->currentMessage().toStdString();
    EXPECT_NE(log.find(" 94 3C 7F\n"), std::string::npos) << log; // struck at its foot
    EXPECT_NE(log.find(" 84 3C 40\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 94 3E 02\n"), std::string::npos) << log; // at its top: soft
    EXPECT_NE(log.find(" 84 3E 40\n"), std::string::npos) << log;
}

TEST_F(CardView, DraggingAcrossKeysEndsEachNoteAsTheNextBegins) {
    Start();
    view::KeyboardView* keys = window->Keyboard;
    const int y = keys->height() - 10;
    QTest::mousePress(keys, Qt::LeftButton, {}, QPoint(keys->KeyRect(60).center().x(), y));
    // Built by hand to carry the left button as held, which makes the move a drag. A move has no
    // button of its own, hence NoButton before it. It jumps from key 60 to key 64 in one step, so
    // no key between them sounds.
    QMouseEvent move(QEvent::MouseMove, QPointF(keys->KeyRect(64).center().x(), y),
                     keys->mapToGlobal(QPointF(keys->KeyRect(64).center().x(), y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(keys, &move);
    QTest::mouseRelease(keys, Qt::LeftButton, {}, QPoint(keys->KeyRect(64).center().x(), y));
    const std::string log = MonitorLog();
    // The note-ons are sought without their velocity, which depends on the height of the press;
    // the note-offs carry a fixed 40.
    const auto on60 = log.find(" 90 3C "), off60 = log.find(" 80 3C 40"),
               on64 = log.find(" 90 40 "), off64 = log.find(" 80 40 40");
    // One check for presence is enough: npos is the largest value, so if one of the other three
    // were missing, a comparison below would fail.
    ASSERT_NE(off64, std::string::npos) << log;
    EXPECT_LT(on60, off60);
    EXPECT_LT(off60, on64);
    EXPECT_LT(on64, off64);
}

TEST_F(CardView, TheSpaceBarIsTheSustainPedalOfTheChosenChannel) {
    Start();
    window->Choose(2);
    window->setFocus();
    QTest::keyPress(window.get(), Qt::Key_Space);
    QTest::keyRelease(window.get(), Qt::Key_Space);
    const std::string log = MonitorLog();
    // Controller 40 hex is 64, the sustain pedal: 7F as the bar goes down, 00 as it comes up.
    EXPECT_NE(log.find(" B2 40 7F\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" B2 40 00\n"), std::string::npos) << log;
}

TEST_F(CardView, StripsAndKeysShowWhatReachesTheCard) {
    Start();
    Card(0x19C1);   // channel 2: program 26
    Card(0x7F4091); // channel 2: E4 held
    Card(0x5007B9); // channel 10: volume 80
    Card(0x642499); // channel 10: a kick held
    // Takes in the four messages at once; the snapshot below is their combined result.
    window->Tick();
    const view::CardSnapshot& s = window->reader().snapshot();
    // The program byte itself, 19 hex, counted from 0.
    EXPECT_EQ(s.channels[1].program, 25);
    EXPECT_TRUE(s.channels[1].held.test(64));
    EXPECT_TRUE(s.lit[1]);
    EXPECT_FALSE(s.lit[0]);
    EXPECT_EQ(s.names[1], "Acoustic Guitar (steel)");
    // Channel 10 got no program change, yet it is named after a drum kit and not an instrument.
    EXPECT_EQ(s.names[9], "Standard Kit");
    EXPECT_EQ(s.channels[9].volume, 80);
    const auto texts = window->Strips[1]->Texts();
    EXPECT_EQ(texts[1].text, QStringLiteral("Acoustic Guitar (steel)"));
    EXPECT_EQ(texts.back().text, QStringLiteral("1 held"));
    // A note-on with velocity 0, which MIDI treats as a release.
    Card(0x004091); // released
    window->Tick();
    EXPECT_TRUE(window->reader().snapshot().channels[1].held.none());
}

// The keyboard opens on its middle (C2 to C7 in sight), not scrolled to its lowest key.
TEST_F(CardView, TheKeyboardOpensOnItsMiddle) {
    Start();
    QApplication::processEvents(); // the scroll that follows the first layout
    view::KeyboardView* keys = window->Keyboard;
    // The part the scroll area leaves uncovered, in the keyboard's own coordinates and so
    // comparable with KeyRect().
    const QRect seen = keys->visibleRegion().boundingRect();
    EXPECT_TRUE(seen.contains(keys->KeyRect(view::kFirstKeyInSight))) << seen.left();
    EXPECT_TRUE(seen.contains(keys->KeyRect(view::kLastKeyInSight))) << seen.right();
    EXPECT_FALSE(seen.contains(keys->KeyRect(view::kLowestKey))) << seen.left();
}

// The Record and Stop buttons drive the card's recorder (awe32record beside the tests): what
// the card receives meanwhile, and only that, is in the file.
TEST_F(CardView, RecordAndStopWriteWhatTheCardReceivedMeanwhile) {
    Start();
    const std::string file = windir.file("take.mid").string();
    Card(0x403C90); // before: not recorded
    // The name has to stand in the field before the click on Record.
    window->Panel->RecordFile->setText(QString::fromStdString(file));
    QTest::mouseClick(window->Panel->BtnRecord, Qt::LeftButton);
    ASSERT_EQ(window->reader().snapshot().recorder.state, "recording")
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(window->Panel->BtnRecord->isEnabled());
    // One base for both stamps, so they lie exactly 20 ms apart however long the test itself
    // takes.
    const std::uint64_t now = card::MonotonicNowNs();
    Card(0x643C93, now);
    Card(0x003C93, now + 20'000'000);
    QTest::mouseClick(window->Panel->BtnStop, Qt::LeftButton);
    EXPECT_TRUE(window->Panel->BtnRecord->isEnabled());
    platform::MidiSong song;
    ASSERT_TRUE(platform::LoadMidiFile(file, song))
        << window->statusBar()->currentMessage().toStdString();
    // Two events: the key sent before Record is not among them.
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_EQ(song.events[0].message, 0x643C93u);
    EXPECT_EQ(song.events[1].message, 0x003C93u);
    // 20,000,000 ns are 20,000 us. Time counts from the start of the song, so the first message
    // must also lie close to 0. The 1 ms of tolerance leaves room for the file's ticks.
    EXPECT_NEAR(static_cast<double>(song.events[1].time_us), 20000.0, 1000.0);
}

// The longest name the card's ROM gives, in the strip's font.
QString LongestRomName(const QFontMetrics& fm) {
    QString longest;
    const auto consider = [&](std::string_view name) {
        const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        // Compared by width in pixels, as in a proportional font the name with the most letters
        // need not be the widest.
        if (fm.horizontalAdvance(text) > fm.horizontalAdvance(longest))
            longest = text;
    };
    for (std::uint16_t e = 0; e < card::kEmulationCount; ++e)
        for (std::uint16_t bank = 0; bank < 128; ++bank)
            for (std::uint16_t program = 0; program < 128; ++program) {
                consider(card::RomInstrumentName(static_cast<card::Emulation>(e), bank, program));
                // Kit names do not depend on the bank, so one pass over them is enough.
                if (bank == 0)
                    consider(card::RomDrumKitName(static_cast<card::Emulation>(e), program));
            }
    return longest;
}

// Texts that are too wide are gathered and compared once at the end, so a failure names them
// together.
TEST_F(CardView, EveryTextFitsItsRectangle) {
    Start();
    std::vector<std::string> cut;
    const auto check = [&](const QFontMetrics& fm, const QString& text, int room,
                           const QString& where) {
        if (fm.horizontalAdvance(text) > room)
            cut.push_back(where.toStdString() + " \"" + text.toStdString() + "\"");
    };
    // Channel 16, with a number of two digits. The state below is filled with values that print
    // long.
    view::ChannelStrip* strip = window->Strips[15];
    view::ChannelState busy;
    busy.bend = 0; // "-8192"
    busy.pan = 0;  // "L64"
    busy.bank = 127;
    busy.program = 127;
    busy.sustain = true;
    for (int key = 0; key < 128; ++key)
        busy.held.set(static_cast<std::size_t>(key)); // "128 held  Ped"
    strip->Show(busy, true, LongestRomName(strip->fontMetrics()));
    for (const view::StripText& t : strip->Texts())
        check(strip->fontMetrics(), t.text, t.rect.width(), QStringLiteral("strip"));
    for (const view::StripText& t :
         view::ChannelStrip::HeaderTexts(strip->fontMetrics(), strip->width()))
        check(strip->fontMetrics(), t.text, t.rect.width(), QStringLiteral("header"));
    // Labels that wrap can go on to another line, and hidden ones take no room on screen, so both
    // are left out.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (!label->wordWrap() && label->isVisible())
            check(label->fontMetrics(), label->text(), label->contentsRect().width(),
                  label->objectName());
    // The style's margin is taken off, as the text cannot use the full width of the button.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        check(button->fontMetrics(), button->text(),
              button->width() - button->style()->pixelMetric(QStyle::PM_ButtonMargin),
              button->objectName());
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        check(box->fontMetrics(), box->title(), box->width() - 16, box->title());
    // Compared with an empty list rather than by its size, so the failure prints the texts
    // themselves.
    EXPECT_EQ(cut, std::vector<std::string>{});
}

} // namespace
