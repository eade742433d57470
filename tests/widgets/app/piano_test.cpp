/*
 * Drives the main window from start-up to shutdown and checks the settings it reads and writes,
 * the boxes it raises and the MIDI messages its keys send. Files are prepared before `Start`,
 * which reads them; `sent` then collects what leaves on the manager route. `Start` moves the
 * start-up messages to `start_messages` and empties `sent`, so later checks see the test's own
 * actions alone. A message has its status in the low byte: 0x643C90 is note on, first channel,
 * note 0x3C (60), velocity 0x64 (100). Saved settings are read after `Stop`, since destroying the
 * window writes them.
 */
#include "tests/widgets/app/pianofixture.h"

#include <functional>

namespace {

TEST_F(PianoWindow, IsTheFixedOneWindowOfTheProgram) {
    Start();
    EXPECT_EQ(window->windowTitle(), "Meridola (2nd try)");
    EXPECT_EQ(window->windowIconText(), "MERIDOLA");
    EXPECT_EQ(window->size(), QSize(486, 351));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    ASSERT_EQ(window->AWEBook->count(), 3);
    EXPECT_EQ(window->AWEBook->tabText(0), "Keyboard");
    EXPECT_EQ(window->AWEBook->tabText(1), "AWE32");
    EXPECT_EQ(window->AWEBook->tabText(2), "Effects manager");
    EXPECT_EQ(window->Devices->Label3D1->text(), "MIDI output:");
    EXPECT_EQ(window->Capture->CheckBox1->text(), "capture PC &keyboard");
    EXPECT_TRUE(window->Capture->CheckBox1->isChecked());
    EXPECT_EQ(window->Manuals->LabelEffect1->text(), "Upper keyboard");
    EXPECT_EQ(window->Manuals->LabelEffect3->text(), "Lower keyboard");
    EXPECT_TRUE(user.Boxes().empty());
}

// Channels are stored as 1 to 16 but held as 0 to 15, so "1" and "2" in the file stand for 0 and 1
// in the context. The page is stored as the tab index itself, counted from 0.
TEST_F(PianoWindow, ShippedIniStartsOnAwe32WithChannelsOneAndTwoAndAddsGeneralAtExit) {
    Start();
    EXPECT_EQ(window->AWEBook->currentIndex(), 1);
    EXPECT_EQ(window->Context().Manuals[0].Channel, 0);
    EXPECT_EQ(window->Context().Manuals[1].Channel, 1);
    EXPECT_TRUE(window->Context().ShowHints);
    EXPECT_EQ(window->Context().ReverbParameterNames.size(), 28u);
    Stop();
    const auto ini = MeridolaIni();
    // The list is exact: ShowHints is on in the context, yet it must not appear among the keys
    // written at exit.
    EXPECT_EQ(ini.ReadSection("General"),
              (std::vector<std::string>{"UpperChan", "LowerChan", "LastPage"}));
    EXPECT_EQ(ini.ReadString("General", "UpperChan", ""), "1");
    EXPECT_EQ(ini.ReadString("General", "LowerChan", ""), "2");
    EXPECT_EQ(ini.ReadString("General", "LastPage", ""), "1");
    EXPECT_EQ(ini.ReadSection("Reverb parameters").size(), 28u);
    const platform::TIniFile sbwin("SBWIN.INI");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Type Variations", ""), "0 0");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Bass", ""), "6");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Treble", ""), "6");
}

// The pair in "Type Variations" is the reverb type, then the chorus type, with a space between.
// Different values, 3 and 1, would show the two being swapped.
TEST_F(PianoWindow, SettingsSurviveARestart) {
    auto ini = MeridolaIni();
    ini.WriteInteger("General", "LastPage", 2);
    platform::TIniFile("SBWIN.INI").WriteString("AWE32", "Type Variations", "3 1");
    Start();
    EXPECT_EQ(window->AWEBook->currentIndex(), 2);
    EXPECT_EQ(window->Context().ReverbVariation, 3);
    EXPECT_EQ(window->Context().ChorusVariation, 1);
    // Moves away from the page that was loaded, so the 0 read back below can only come from the
    // save at exit and not from the 2 written above.
    window->AWEBook->setCurrentIndex(0);
    Stop();
    EXPECT_EQ(MeridolaIni().ReadInteger("General", "LastPage", -1), 0);
    EXPECT_EQ(platform::TIniFile("SBWIN.INI").ReadString("AWE32", "Type Variations", ""), "3 1");
}

// Each value fails in its own way: page 7 when the tabs are 0 to 2, channel 17 when the last is
// 16, and a comma where a space is expected. Each falls back to its default by itself and without
// a box.
TEST_F(PianoWindow, UnusableStoredValuesFallBack) {
    auto ini = MeridolaIni();
    ini.WriteString("General", "LastPage", "7");
    ini.WriteString("General", "LowerChan", "17");
    platform::TIniFile("SBWIN.INI").WriteString("AWE32", "Type Variations", "3,1");
    Start();
    EXPECT_EQ(window->AWEBook->currentIndex(), 1);
    EXPECT_EQ(window->Context().Manuals[1].Channel, 1);
    EXPECT_EQ(window->Context().ReverbVariation, 0);
    EXPECT_EQ(window->Context().ChorusVariation, 0);
    EXPECT_TRUE(user.Boxes().empty());
}

// For each manual the bank select (controller 0, value 0) goes before the program change, as MIDI
// needs: a bank select takes effect with the next program change. The low digit of the status is
// the channel, 0 for the upper manual and 1 for the lower.
TEST_F(PianoWindow, StartUpSendsEachManualsBankAndProgramTwice) {
    Start();
    // The refresh of both lists, then the closing step of the start-up.
    const Messages once{0x0000B0, 0x0000C0, 0x0000B1, 0x0000C1};
    Messages twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(start_messages, twice);
}

// 0x10 is 16, which is held as 15 and gives the status bytes 0x9F and 0x8F.
TEST_F(PianoWindow, UpperChannelInHexadecimalPlaysOnChannel16) {
    MeridolaIni().WriteString("General", "UpperChan", "0x10");
    Start();
    EXPECT_EQ(window->Context().Manuals[0].Channel, 15);
    Press(Qt::Key_Q, "q");
    EXPECT_EQ(sent, (Messages{0x643C9F, 0x643C8F}));
}

// The replaced SYSTEM.INI has no [sndblst.drv] section to take a port from. The box is of the
// error type, but start-up goes on with the default address.
TEST_F(PianoWindow, MissingSoundBlasterSectionWarnsOnceAndKeeps0x620) {
    testsupport::WriteFile(windir.file("SYSTEM.INI"), "[drivers]\nmidi=awe32syn.drv\n");
    Start();
    EXPECT_EQ(user.BoxTexts(),
              std::vector<std::string>{"Attention: Cannot find EMU base addres in SYSTEM.INI !"});
    EXPECT_EQ(user.Boxes().at(0).type, platform::MsgType::Error);
    EXPECT_EQ(window->Context().Card.EmuBasePort(), 0x620);
}

// The port is read as hexadecimal though it has no prefix, and the EMU base lies 0x400 above it:
// 0x260 + 0x400 = 0x660. A decimal reading of 260 would give 0x504.
TEST_F(PianoWindow, SoundBlasterPortGivesTheEmuBasePort) {
    testsupport::WriteFile(windir.file("SYSTEM.INI"), "[sndblst.drv]\nPort=260\n");
    Start();
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(window->Context().Card.EmuBasePort(), 0x660);
}

// After a failed start `Start` returns early, so `edit` stays null and no key may be sent here.
// What remains to check is that destroying such a window skips the saving done at a normal exit.
TEST_F(PianoWindow, WithoutTheManagerLibraryItEndsAndWritesNothing) {
    fs::remove(windir.path() / "SYSTEM" / "AWEMAN.DLL");
    const std::string ini_before = testsupport::ReadFile(program_dir / "MERIDOLA.INI");
    Start();
    EXPECT_TRUE(window->StartFailed());
    EXPECT_EQ(user.BoxTexts(), std::vector<std::string>{"Fatal: Cannot open AWEMAN.DLL !"});
    Stop();
    EXPECT_EQ(testsupport::ReadFile(program_dir / "MERIDOLA.INI"), ini_before);
    EXPECT_FALSE(fs::exists(windir.file("SBWIN.INI")));
    EXPECT_FALSE(fs::exists(program_dir / "MIXER.DAT"));
    EXPECT_EQ(user.BoxTexts().size(), 1u); // nothing closed, nothing reported at the end
}

// The first key of each row plays the C of its manual's octave, twelve notes to an octave: Q gives
// 5 * 12 = 60 (0x3C) on the first channel, Z gives 3 * 12 = 36 (0x24) on the second. The note off
// carries the velocity too.
TEST_F(PianoWindow, QAndZPlayTheirManualsAtVelocity100) {
    Start();
    Press(Qt::Key_Q, "q");
    Press(Qt::Key_Z, "z");
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80, 0x642491, 0x642481}));
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(PianoWindow, HeldKeyGivesOneNoteOnAndOneNoteOffAndTypesNothing) {
    Start();
    // The first press is not marked as a repeat and starts the note; the eight marked events that
    // follow must neither end it nor start it again.
    Send(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    for (int i = 0; i < 4; ++i) { // X11 auto-repeat: a release and a press, both marked
        Send(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q", true);
        Send(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q", true);
    }
    Send(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80}));
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(PianoWindow, KeysWithoutANoteAreSwallowedSilently) {
    Start();
    Press(Qt::Key_4, "4");
    Press(Qt::Key_F, "f");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(edit->text().isEmpty());
    Press(Qt::Key_Period, "."); // plays, and is not typed either
    // The period is eight white keys above Z, an octave and a tone: 36 + 14 = 50 (0x32).
    EXPECT_EQ(sent, (Messages{0x643291, 0x643281}));
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(PianoWindow, ShiftTypesIntoTheFocusedControlAndCtrlPlays) {
    Start();
    Press(Qt::Key_Q, "Q", Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "Q");
    EXPECT_TRUE(sent.empty());
    // Character 17 is the control code that Ctrl+Q produces as its text. The key plays as it does
    // without Ctrl, and the code must not reach the edit field.
    Press(Qt::Key_Q, QString(QChar(17)), Qt::ControlModifier);
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80}));
    EXPECT_EQ(edit->text(), "Q");
}

TEST_F(PianoWindow, WithCaptureOffNothingPlaysAndEveryKeyIsTyped) {
    Start();
    QTest::mouseClick(window->Capture->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(window->Context().CaptureKeys);
    Press(Qt::Key_Q, "q");
    // With capture on this key is swallowed although it has no note; here it must be typed like
    // the rest.
    Press(Qt::Key_4, "4");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(edit->text(), "q4");
    window->Capture->CheckBox1->setChecked(true); // from the program: runs the handler too
    EXPECT_TRUE(window->Context().CaptureKeys);
    Press(Qt::Key_Q, "q");
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PianoWindow, LowerManualSelectedEditsOnlyTheLowerRecordAndSendsNothing) {
    Start();
    // Qt reports the children of a hidden page as not visible, and the shipped settings open on
    // page 1, so the page must be shown before the brackets can be checked.
    window->AWEBook->setCurrentIndex(0);
    auto& rows = *window->Manuals;
    EXPECT_TRUE(rows.UpperBracketLine->isVisible());
    EXPECT_FALSE(rows.LowerBracketLine->isVisible());
    // A click on the label selects the manual just as its radio button does; the way back further
    // down uses the button.
    QTest::mouseClick(rows.LabelEffect3, Qt::LeftButton);
    EXPECT_EQ(window->Context().SelectedManual, 1);
    EXPECT_TRUE(rows.LowerKeyb->isChecked());
    EXPECT_FALSE(rows.UpperKeyb->isChecked());
    EXPECT_FALSE(rows.UpperBracketLine->isVisible());
    EXPECT_FALSE(rows.UpperBracketTick->isVisible());
    EXPECT_TRUE(rows.LowerBracketLine->isVisible());
    EXPECT_TRUE(rows.LowerBracketTick->isVisible());
    EXPECT_TRUE(rows.BracketFoot->isVisible());
    EXPECT_EQ(rows.SpinOctave->Value(), 3); // the lower record is shown
    EXPECT_TRUE(sent.empty());

    // A value set from the program reaches the selected manual's record as well. Z then moves to 4
    // * 12 = 48 (0x30), while Q stays at 60.
    rows.SpinOctave->SetValue(4);
    EXPECT_EQ(window->Context().Manuals[1].Octave, 4);
    EXPECT_EQ(window->Context().Manuals[0].Octave, 5);
    Press(Qt::Key_Q, "q");
    Press(Qt::Key_Z, "z");
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80, 0x643091, 0x643081}));

    sent.clear();
    QTest::mouseClick(rows.UpperKeyb, Qt::LeftButton);
    EXPECT_EQ(window->Context().SelectedManual, 0);
    EXPECT_EQ(rows.SpinOctave->Value(), 5);
    EXPECT_TRUE(sent.empty());
}

// Velocity belongs to the manual, and slider and label show the selected one. The upper manual's
// 30 (0x1E) has to come back after a look at the lower one, which still has 100.
TEST_F(PianoWindow, VelocitySliderSetsTheSelectedManualAndDoubleClickGoesTo100) {
    Start();
    window->AWEBook->setCurrentIndex(0);
    auto& rows = *window->Manuals;
    rows.SNVel->SetValue(30);
    EXPECT_EQ(window->Context().Manuals[0].Velocity, 30);
    EXPECT_EQ(rows.LNVelValue->text(), "30");
    Press(Qt::Key_Q, "q");
    EXPECT_EQ(sent, (Messages{0x1E3C90, 0x1E3C80}));
    rows.LowerKeybClick();
    EXPECT_EQ(rows.SNVel->Value(), 100);
    EXPECT_EQ(rows.LNVelValue->text(), "100");
    rows.UpperKeybClick();
    EXPECT_EQ(rows.LNVelValue->text(), "30");
    // The upper manual is selected and stands at 30, so the double click has a real change to
    // make.
    QTest::mouseDClick(rows.SNVel->Thumb(), Qt::LeftButton);
    EXPECT_EQ(rows.SNVel->Value(), 100);
    EXPECT_EQ(window->Context().Manuals[0].Velocity, 100);
}

TEST_F(PianoWindow, HintsFollowTheSetting) {
    MeridolaIni().WriteInteger("General", "ShowHints", 0);
    Start();
    // Without a text no tooltip would come up in either case, and the first check would prove
    // nothing.
    edit->setToolTip("a hint");
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &help);
    EXPECT_FALSE(QToolTip::isVisible());
    // The setting is looked up at each event: the same help event now gets through without a
    // restart.
    window->Context().ShowHints = true;
    QApplication::sendEvent(edit, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    // The tooltip belongs to the application and not to this window, so it is taken down before
    // the next test.
    QToolTip::hideText();
}

TEST_F(PianoWindow, DeviceListRunsItsHandlerOnlyForTheUsersPick) {
    Start();
    auto* list = window->Devices->LMidiDevs;
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "-- AWE Manager method --");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(window->Context().Midi.UseManager);
    const int monitor = list->findText("MIDI Monitor");
    ASSERT_GT(monitor, 0);

    list->setCurrentIndex(monitor); // from the program: no route change
    EXPECT_TRUE(window->Context().Midi.UseManager);
    EXPECT_FALSE(window->Context().Midi.DeviceOpen);

    // Places the list one entry above the monitor, so that a single Down key lands on it.
    list->setCurrentIndex(monitor - 1);
    list->setFocus();
    Send(QEvent::KeyPress, Qt::Key_Down); // the user steps to the next entry
    ASSERT_EQ(list->currentIndex(), monitor);
    EXPECT_FALSE(window->Context().Midi.UseManager);
    EXPECT_TRUE(window->Context().Midi.DeviceOpen);
    // Entry 0 is the manager method, so a device's number is its list index less one.
    EXPECT_EQ(window->Context().Midi.OpenDeviceNumber(), monitor - 1);
    sent.clear();
    Press(Qt::Key_Q, "q");
    EXPECT_TRUE(sent.empty()); // it went to the device
    // The log has the bytes in the order sent, status first. C1 is the lower manual's program
    // change, which no key press sends: choosing a device passes the current programs on to it.
    const std::string log = testsupport::ReadFile(windir.file("MIDIMON.LOG"));
    EXPECT_NE(log.find(" C1 00\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 90 3C 64\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 80 3C 64\n"), std::string::npos) << log;
}

TEST_F(PianoWindow, DeviceListShowsADriversNameInTheWindowsCharacterSet) {
    std::string ini = testsupport::ReadFile(windir.file("SYSTEM.INI"));
    // The new driver line is appended to the end of the file and so falls into whichever section
    // is last. Searching backwards from position 0 matches only at the start, which makes this a
    // "begins with" test on the text from the last bracket.
    ASSERT_EQ(ini.substr(ini.rfind('[')).rfind("[drivers]", 0), 0u) << ini; // the last section
    testsupport::WriteFile(windir.file("SYSTEM.INI"), ini + "midi9=cp1252.drv\n");
    fs::create_symlink(MERIDOLA_CP1252_DRIVER, windir.file("SYSTEM") / "cp1252.drv");
    Start();
    QStringList names;
    for (int i = 0; i < window->Devices->LMidiDevs->count(); ++i)
        names << window->Devices->LMidiDevs->itemText(i);
    // Device numbers follow the drivers: its two devices come after the card's and the rest.
    EXPECT_EQ(names.count(QString::fromUtf8("Euro \u20AC Synth\u2122")), 2)
        << names.join('|').toStdString();
}

// Held T, then the keyboard goes elsewhere: its release will never reach the hook, so the
// note ends at once, and only once.
TEST_F(PianoWindow, AHeldKeyEndsItsNoteWhenCaptureGoesOffOrTheWindowLosesTheKeyboard) {
    // `away` takes the keyboard from the window while a key is down; `what` names the case in a
    // failure message.
    struct Case {
        const char* what;
        std::function<void()> away;
    };
    const Case cases[] = {
        {"capture switched off",
         [this] { QTest::mouseClick(window->Capture->CheckBox1, Qt::LeftButton); }},
        {"a file dialog", [] { platform::User().OpenFileDialog({}); }},
        {"another window active",
         [this] {
             // It has no parent to delete it; the attribute makes `close` do so.
             auto* other = new QWidget(nullptr);
             other->setAttribute(Qt::WA_DeleteOnClose);
             other->show();
             other->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(other));
             other->close();
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
         }},
    };
    Start();
    for (const Case& c : cases) {
        // The first case leaves capture off, so it is switched on again in each round.
        window->Capture->CheckBox1->setChecked(true);
        sent.clear();
        Send(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
        Send(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t", true); // a repeat
        c.away();
        // T is seven semitones above Q: 60 + 7 = 67 (0x43). No release is ever sent, so the next
        // round's press starts a note only if the window has also forgotten the held key.
        EXPECT_EQ(sent, (Messages{0x644390, 0x644380})) << c.what;
    }
    // Capture off with no key held sends nothing.
    sent.clear();
    window->Capture->CheckBox1->setChecked(true);
    QTest::mouseClick(window->Capture->CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PianoWindow, MessageDlgNoCaptureSuspendsCaptureForTheBoxOnly) {
    Start();
    // Starts as true so that the test also fails if the box never comes up.
    bool capture_during_box = true;
    struct Probe : testsupport::ScriptedUserServices {
        station::AppContext* ctx;
        bool* seen;
        platform::MsgResult MessageBox(const platform::MessageBoxRequest& r) override {
            *seen = ctx->CaptureKeys;
            return ScriptedUserServices::MessageBox(r);
        }
    } probe;
    probe.ctx = &window->Context();
    probe.seen = &capture_during_box;
    probe.QueueAnswer(platform::MsgResult::No);
    // Installed after `Start`, in place of whatever services the window set up, so the pause seen
    // here is the work of `MessageDlgNoCapture` itself.
    platform::SetUserServices(&probe);
    const auto answer = station::MessageDlgNoCapture(window->Context(), "Delete it ?",
                                                     platform::MsgType::Confirmation,
                                                     platform::mbYes | platform::mbNo);
    // The probe is a local object and the window outlives this body until `TearDown`, so the
    // services must not go on pointing to it.
    platform::SetUserServices(&user);
    EXPECT_EQ(answer, platform::MsgResult::No);
    EXPECT_FALSE(capture_during_box);
    EXPECT_TRUE(window->Context().CaptureKeys);
    EXPECT_EQ(probe.BoxTexts(), std::vector<std::string>{"Delete it ?"});
}

TEST_F(PianoWindow, FileDialogsRunWithCaptureOffAndBoxesWithCaptureAsItIs) {
    struct Probe : testsupport::ScriptedUserServices {
        const station::AppContext* ctx = nullptr;
        std::vector<bool> capture_seen;
        std::optional<std::string> OpenFileDialog(const platform::FileDialogRequest& r) override {
            capture_seen.push_back(ctx->CaptureKeys);
            return ScriptedUserServices::OpenFileDialog(r);
        }
        std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest& r) override {
            capture_seen.push_back(ctx->CaptureKeys);
            return ScriptedUserServices::SaveFileDialog(r);
        }
        platform::MsgResult MessageBox(const platform::MessageBoxRequest& r) override {
            capture_seen.push_back(ctx->CaptureKeys);
            return ScriptedUserServices::MessageBox(r);
        }
    } probe;
    // Installed before `Start` so that the window puts its own services in front of the probe.
    // `ctx` is set only after that, so no box or dialog may come up during start-up.
    platform::SetUserServices(&probe);
    Start();
    probe.ctx = &window->Context();
    probe.QueueOpenFile("/tmp/a.mid");
    EXPECT_EQ(platform::User().OpenFileDialog({}), std::optional<std::string>("/tmp/a.mid"));
    // No answer was queued, and the result is that of a cancelled dialog.
    EXPECT_EQ(platform::User().SaveFileDialog({}), std::nullopt);
    platform::ShowMessage(platform::MsgType::Error, "Cannot open midi device");
    EXPECT_EQ(probe.capture_seen, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(window->Context().CaptureKeys);
    Stop();
    EXPECT_EQ(&platform::User(), &probe); // the window hands the services back
    platform::SetUserServices(&user);
}

TEST_F(PianoWindow, ABoxThroughMessageDlgNoCaptureAnswersItsKeyboardShortcut) {
    Start();
    platform::QtUserServices real_boxes;
    platform::SetUserServices(&real_boxes);
    // "N" plays nothing but is a captured key: only with capture off does it reach the box.
    QTimer::singleShot(50, [] {
        // Runs inside the box's own event loop, because the call below does not return until the
        // box closes.
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        // Sent to the box's native window, the way the window system delivers a key, so it passes
        // through the same capture hook as a real one.
        QApplication::sendEvent(box->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        QApplication::sendEvent(box->windowHandle(), &release);
    });
    // A box the key did not reach is closed with the other answer.
    QTimer::singleShot(3000, [] {
        // Yes differs from the answer expected below, so a lost key shows as a failed check
        // instead of a test that hangs.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Yes);
    });
    const auto answer = station::MessageDlgNoCapture(window->Context(), "Delete it ?",
                                                     platform::MsgType::Confirmation,
                                                     platform::mbYes | platform::mbNo);
    platform::SetUserServices(&user);
    EXPECT_EQ(answer, platform::MsgResult::No);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(window->Context().CaptureKeys);
}

} // namespace
