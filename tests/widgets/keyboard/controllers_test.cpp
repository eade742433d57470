/*
 * Operates the controller widgets of the main window and compares the MIDI short messages
 * collected in `sent` with those expected. A test opens the window through StartOnKeyboardPage,
 * which also sets `c`, and then moves a combo, slider or button. Values are kept per manual,
 * Manuals[0] for the upper and Manuals[1] for the lower, and the widgets show those of the
 * selected one. A user's change is stored and may be sent, while switching manuals only shows
 * stored values. `sent` keeps growing, so tests clear it after set-up steps that send.
 */
#include "keyboard/controllers.h"

#include "tests/widgets/app/pianofixture.h"

#include <QPushButton>

namespace {

// Control change on channel index `channel`, as the short message.
constexpr std::uint32_t CC(int channel, int controller, int value) {
    // Status in the low byte, then controller, then value: CC(0, 7, 100) is 0x6407B0. The sum
    // stays free of carries while channel is below 16 and the other two below 256.
    return static_cast<std::uint32_t>(0xB0 + channel + (controller << 8) + (value << 16));
}

class ControllersPage : public PianoWindow {
protected:
    keyboard::Controllers* c = nullptr;
    // `c` is null until this has run, and it points into the window, so it must not be used once
    // the window is gone.
    void StartOnKeyboardPage() {
        Start();
        window->AWEBook->setCurrentIndex(0);
        c = window->Controls.get();
    }
};

TEST_F(ControllersPage, StartsOnVolumeAndTheLastNrpnParameterWithItsFormRange) {
    StartOnKeyboardPage();
    EXPECT_EQ(c->CLCombo->currentText(), "Volume");
    EXPECT_EQ(c->CurrentController, 7);
    EXPECT_EQ(c->CLSlider->Value(), 100);
    EXPECT_EQ(c->CmbLNrpn->count(), 27);
    EXPECT_EQ(c->CmbLNrpn->currentIndex(), 26);
    EXPECT_EQ(c->CmbLNrpn->currentText(), "Reverb ");
    EXPECT_EQ(c->sLNrpn->Minimum(), 0);
    EXPECT_EQ(c->sLNrpn->Maximum(), 255);
    EXPECT_TRUE(c->LRealtime->text().isEmpty());
    // 8192 is the centre of the 14-bit bend range 0 to 16383.
    EXPECT_EQ(c->sLBend->Value(), 8192);
    EXPECT_EQ(c->SpinPbSenz->Value(), 2);
    EXPECT_FALSE(c->SpinPbSenz->EditorEnabled());
}

TEST_F(ControllersPage, ChoosingPanSendsItsValueAndVolumeAgainSends100) {
    StartOnKeyboardPage();
    // The pick moves the slider to pan's own value, and that value goes out as controller 10.
    // Picking volume again sends its 100 in the same way.
    Pick(c->CLCombo, 1);
    EXPECT_EQ(c->CLSlider->Value(), 64);
    EXPECT_EQ(c->CLValue->text(), "64");
    Pick(c->CLCombo, 0);
    EXPECT_EQ(sent, (Messages{CC(0, 10, 64), CC(0, 7, 100)}));
}

TEST_F(ControllersPage, ControllerSliderSendsAndIsRememberedPerController) {
    StartOnKeyboardPage();
    c->CLSlider->SetValue(50);
    // A double click goes to 64, the middle, even for volume, whose default is 100.
    QTest::mouseDClick(c->CLSlider->Thumb(), Qt::LeftButton);
    EXPECT_EQ(c->CLSlider->Value(), 64);
    EXPECT_EQ(window->Context().Manuals[0].ControllerValues[0], 64);
    EXPECT_EQ(sent, (Messages{CC(0, 7, 50), CC(0, 7, 64)}));
}

TEST_F(ControllersPage, NrpnValuesGoOutAsFourControlChanges) {
    StartOnKeyboardPage();
    Pick(c->CmbLNrpn, 16);
    EXPECT_EQ(c->CmbLNrpn->currentText(), "Initial pitch");
    EXPECT_EQ(c->LRealtime->text(), "realtime");
    EXPECT_TRUE(sent.empty()); // every stepped-over parameter was already at its value
    // The value is sent with 8192 added, split into two 7-bit halves: -100 gives 8092 = 63 * 128 +
    // 28, hence 63 on controller 6 and 28 on controller 38. Likewise 255 gives 8447 = 65 * 128 +
    // 127.
    c->sLNrpn->SetValue(-100);
    EXPECT_EQ(c->NrpnValue->text(), "-100");
    EXPECT_EQ(sent, (Messages{CC(0, 99, 127), CC(0, 98, 16), CC(0, 6, 63), CC(0, 38, 28)}));
    Pick(c->CmbLNrpn, 25);
    EXPECT_EQ(c->LRealtime->text(), "        ");
    sent.clear();
    c->sLNrpn->SetValue(255);
    EXPECT_EQ(sent, (Messages{CC(0, 99, 127), CC(0, 98, 25), CC(0, 6, 65), CC(0, 38, 127)}));
    EXPECT_EQ(window->Context().Manuals[0].NrpnValues[16], -100);
    EXPECT_EQ(window->Context().Manuals[0].NrpnValues[25], 255);
}

TEST_F(ControllersPage, ANarrowerRangeNeitherSendsNorOverwritesTheNewParametersValue) {
    StartOnKeyboardPage();
    auto& upper = window->Context().Manuals[0];
    Pick(c->CmbLNrpn, 0); // "LFO1 delay", 0..5900
    c->sLNrpn->SetValue(3000);
    // Stored directly, behind the slider's back, so that the pick below has a value to bring up
    // which differs from both 3000 and the new bound 127.
    upper.NrpnValues[1] = 50;
    sent.clear();
    Pick(c->CmbLNrpn, 1); // "LFO1 freq", 0..127: 3000 moves to the bound on the way
    EXPECT_EQ(c->sLNrpn->Value(), 50);
    EXPECT_EQ(upper.NrpnValues[1], 50);
    EXPECT_EQ(upper.NrpnValues[0], 3000);
    // One group of four, for parameter 1 with its stored 50 (64 * 128 + 50). A group carrying 127
    // would mean that clamping the slider had been taken for a user's change.
    EXPECT_EQ(sent, (Messages{CC(0, 99, 127), CC(0, 98, 1), CC(0, 6, 64), CC(0, 38, 50)}));
}

TEST_F(ControllersPage, NrpnThumbDoubleClickGoesToTheMiddleOfTheRange) {
    StartOnKeyboardPage();
    struct Case {
        // The middle is that of the parameter's own range, rounded down: 0 to 5900 gives 2950, and
        // 0 to 255 gives 127.
        int parameter, middle;
    } cases[] = {{0, 2950}, {5, 2970}, {6, 4095}, {8, 63}, {16, 0}, {17, 0}, {26, 127}};
    for (const auto& cs : cases) {
        Pick(c->CmbLNrpn, cs.parameter);
        QTest::mouseDClick(c->sLNrpn->Thumb(), Qt::LeftButton);
        EXPECT_EQ(c->sLNrpn->Value(), cs.middle) << cs.parameter;
        QTest::mouseMove(c->LNrpn); // the move after a double click is dropped
    }
}

TEST_F(ControllersPage, SensitivitySendsRegisteredParameterZeroAndNothingElse) {
    StartOnKeyboardPage();
    c->SpinPbSenz->SetValue(12);
    // Controllers 101 and 100 select registered parameter 0, the bend range, and controller 6
    // carries the semitones. No controller 38 follows.
    EXPECT_EQ(sent, (Messages{CC(0, 101, 0), CC(0, 100, 0), CC(0, 6, 12)}));
    EXPECT_EQ(window->Context().Manuals[0].BendRange, 12);
}

TEST_F(ControllersPage, PitchBendSendsFourteenBitsAndDoubleClickCentres) {
    StartOnKeyboardPage();
    c->sLBend->SetValue(16383);
    QTest::mouseDClick(c->sLBend->Thumb(), Qt::LeftButton);
    EXPECT_EQ(c->sLBend->Value(), 8192);
    // The low seven bits go in the second byte and the high seven in the third: 16383 gives 7F 7F,
    // and 8192 gives 00 40.
    EXPECT_EQ(sent, (Messages{0x7F7FE0, 0x4000E0}));
    EXPECT_EQ(window->Context().Manuals[0].PitchBend, 8192);
}

TEST_F(ControllersPage, ResetSendsResetAllControllersThenTheShownDefault) {
    StartOnKeyboardPage();
    QTest::mouseClick(c->bLReset, Qt::LeftButton);
    EXPECT_EQ(sent, Messages{CC(0, 121, 0)}); // "Volume" already at its default
    c->CLSlider->SetValue(50);
    c->sLNrpn->SetValue(200);
    c->sLBend->SetValue(100);
    sent.clear();
    QTest::mouseClick(c->bLReset, Qt::LeftButton);
    // Only the controller shown is sent again after the reset message. The NRPN slider goes back
    // to 0 without a message of its own.
    EXPECT_EQ(sent, (Messages{CC(0, 121, 0), CC(0, 7, 100)}));
    EXPECT_EQ(c->sLNrpn->Value(), 0);
    EXPECT_EQ(c->NrpnValue->text(), "0");
    EXPECT_EQ(window->Context().Manuals[0].NrpnValues[26], 0);
    EXPECT_EQ(window->Context().Manuals[0].PitchBend, 100); // pitch bend is no controller
}

TEST_F(ControllersPage, WithTheLowerManualSelectedEverythingGoesToTheLowerChannel) {
    StartOnKeyboardPage();
    window->Manuals->LowerKeybClick();
    Pick(c->CLCombo, 1);
    c->CLSlider->SetValue(20);
    c->sLNrpn->SetValue(1);
    c->sLBend->SetValue(0);
    c->SpinPbSenz->SetValue(3);
    QTest::mouseClick(c->bLReset, Qt::LeftButton);
    ASSERT_FALSE(sent.empty());
    // The low four bits of the status byte are the channel, 1 for the lower manual. This holds for
    // control changes and pitch bend alike.
    for (std::uint32_t m : sent)
        EXPECT_EQ(m & 0x0F, 1u) << std::hex << m;
    const auto& upper = window->Context().Manuals[0];
    const auto& lower = window->Context().Manuals[1];
    // The upper manual is compared with the defaults, since a change written to the wrong manual
    // would not show in the messages.
    EXPECT_EQ(upper.ControllerValues, station::kDefaultControllerValues);
    EXPECT_EQ(upper.PitchBend, 8192);
    EXPECT_EQ(upper.BendRange, 2);
    EXPECT_EQ(lower.PitchBend, 0);
    EXPECT_EQ(lower.BendRange, 3);
}

TEST_F(ControllersPage, SwitchingManualsShowsEachOnesValuesAndSendsNothing) {
    StartOnKeyboardPage();
    c->CLSlider->SetValue(30);
    c->sLNrpn->SetValue(99);
    c->sLBend->SetValue(9000);
    c->SpinPbSenz->SetValue(7);
    sent.clear();
    // The sliders move here because the program sets them. Taking that for a user's change would
    // send messages and could write one manual's values over the other's.
    window->Manuals->LowerKeybClick();
    EXPECT_EQ(c->CLSlider->Value(), 100);
    EXPECT_EQ(c->CLValue->text(), "100");
    EXPECT_EQ(c->sLNrpn->Value(), 0);
    EXPECT_EQ(c->sLBend->Value(), 8192);
    EXPECT_EQ(c->SpinPbSenz->Value(), 2);
    window->Manuals->UpperKeybClick();
    EXPECT_EQ(c->CLSlider->Value(), 30);
    EXPECT_EQ(c->sLNrpn->Value(), 99);
    EXPECT_EQ(c->NrpnValue->text(), "99");
    EXPECT_EQ(c->sLBend->Value(), 9000);
    EXPECT_EQ(c->SpinPbSenz->Value(), 7);
    EXPECT_TRUE(sent.empty());
}

} // namespace
