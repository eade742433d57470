// The effects manager inside the main window: its start-up steps, the card it sets, the
// selections stored at exit, and the capture check box the test buttons turn on.
#include "controls/chklist.h"
#include "effects/effectsmanager.h"
#include "effects/variationfile.h"
#include "station/frmname.h"
#include "tests/widgets/app/pianofixture.h"

#include <QPushButton>

namespace {

class EffectsInWindow : public PianoWindow {
protected:
    // Every word differs from its neighbours, so a value that lands in the wrong row is noticed.
    // Block(0x200) ends with 0x200 + 3 * 27 = 0x251.
    static awe::ReverbParameterBlock Block(std::uint16_t seed) {
        awe::ReverbParameterBlock b;
        for (std::size_t i = 0; i < b.words.size(); ++i)
            b.words[i] = static_cast<std::uint16_t>(seed + 3 * i);
        return b;
    }
    // The variation files have to exist before Start, because the window fills its lists from them
    // while starting. Records 0 and 1 become list entries 8 and 9, after the eight built-in ones.
    void SetUp() override {
        PianoWindow::SetUp();
        const effects::VariationFile reverbs(program_dir / "REVERB.DAT",
                                             effects::VariationKind::Reverb);
        ASSERT_TRUE(reverbs.Write(0, effects::EncodeReverb({"First", Block(0x100)})));
        ASSERT_TRUE(reverbs.Write(1, effects::EncodeReverb({"Second", Block(0x200)})));
        const effects::VariationFile choruses(program_dir / "CHORUS.DAT",
                                              effects::VariationKind::Chorus);
        ASSERT_TRUE(choruses.Write(
            0, effects::EncodeChorus({"Wide", {0x11, 0x22, 0x33}, {0x44444444, 0x55}})));
    }
    effects::EffectsManager& Fx() { return *window->Effects; }
};

TEST_F(EffectsInWindow, StartUpRestoresStoredCustomSelectionsIntoTheCard) {
    // Reverb entry first, then chorus entry: 9 is "Second" and 8 is "Wide". The setting must be
    // stored before Start, which reads it.
    platform::TIniFile("SBWIN.INI").WriteString("AWE32", "Type Variations", "9 8");
    Start();
    ASSERT_FALSE(window->StartFailed());
    EXPECT_EQ(Fx().CstReverb->count(), 10);
    EXPECT_EQ(Fx().CstReverb->currentText(), "Second");
    EXPECT_EQ(Fx().cstChorus->currentText(), "Wide");
    EXPECT_EQ(effects::RowName(Fx().RList->item(0)->text()), "Input gain");
    EXPECT_EQ(effects::RowValue(Fx().RList->item(27)->text()), Block(0x200).words[27]);
    // Read back from the card itself, not from the window, so this shows that the stored selection
    // was really applied.
    for (std::size_t r = 0; r < awe::kReverbRegisters.size(); ++r)
        EXPECT_EQ(awe::EmuReadWord(window->Context().Card, awe::kReverbRegisters[r].pointer,
                                   awe::kReverbRegisters[r].data_port),
                  Block(0x200).words[r])
            << r;
    // The five stored values start with three words, so entry 3 holds the first dword, 0x44444444.
    // Entry 6 lies beyond them and must read zero.
    const auto& last = awe::kChorusRegisters[6];
    EXPECT_EQ(awe::EmuReadDword(window->Context().Card, last.pointer, last.data_port), 0u);
    const auto& first_dword = awe::kChorusRegisters[3];
    EXPECT_EQ(awe::EmuReadDword(window->Context().Card, first_dword.pointer, first_dword.data_port),
              0x44444444u);
    // The name dialog exists from the start, hidden.
    ASSERT_NE(window->Context().frmEfx, nullptr);
    EXPECT_FALSE(window->Context().frmEfx->isVisible());
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(EffectsInWindow, ExitStoresTheSelectionsTheUserMade) {
    Start();
    // The page is brought to the front first, as its lists are operated the way a user would.
    window->AWEBook->setCurrentIndex(2);
    Pick(Fx().CstReverb, 8);
    Pick(Fx().cstChorus, 6);
    // The selections are stored as the window closes, so the setting can be read only after this.
    Stop();
    EXPECT_EQ(platform::TIniFile("SBWIN.INI").ReadString("AWE32", "Type Variations", ""), "8 6");
}

TEST_F(EffectsInWindow, TestButtonChecksTheCaptureBox) {
    Start();
    window->AWEBook->setCurrentIndex(2);
    // Starts from an unchecked box, without which the checks after the click would prove nothing.
    window->Capture->CheckBox1->setChecked(false);
    ASSERT_FALSE(window->Context().CaptureKeys);
    QTest::mouseClick(Fx().BTestChorus, Qt::LeftButton);
    EXPECT_TRUE(window->Capture->CheckBox1->isChecked());
    EXPECT_TRUE(window->Context().CaptureKeys);
}

} // namespace
