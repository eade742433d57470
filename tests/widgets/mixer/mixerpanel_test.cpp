/*
 * Works the mixer group through its sliders, thumbs and gain buttons and compares the register
 * writes on the recording bus, the labels and the context's equalizer values with what each action
 * should give. The bus keeps collecting until it is cleared, so the tests clear it just before the
 * action they measure. Levels go to the mixer chip's registers, while the equalizer goes to the
 * EMU registers and brings the selected chorus and reverb with it. For those the expected list is
 * built from the access layer's own tables and engine, not from copied numbers.
 */
#include "tests/widgets/mixer/mixerfixture.h"

#include "access/mixerchip.h"

namespace {

using testsupport::PortAccess;

// One row of the level table. Pointers to members let one loop reach each slider and label of the
// fixture's panel; `left` is the left channel's register, the right channel's being the next one,
// and `shift` moves the level into the upper bits of the byte.
struct LevelSlider {
    const char* name;
    controls::TNewSlider* mixer::MixerPanel::*slider;
    QLabel* mixer::MixerPanel::*label;
    std::uint8_t left;
    int shift;
    int value;
};

// The shift goes with the width of the level: 31 << 3 is 0xF8 for a five-bit level, 15 << 4 is
// 0xF0 for a four-bit one.
const LevelSlider kLevelSliders[] = {
    {"master", &mixer::MixerPanel::SldMaster, &mixer::MixerPanel::LMaster, 0x30, 3, 31},
    {"treble", &mixer::MixerPanel::sldTreble, &mixer::MixerPanel::LTreble, 0x44, 4, 15},
    {"bass", &mixer::MixerPanel::sldBass, &mixer::MixerPanel::LBass, 0x46, 4, 7},
    {"voice", &mixer::MixerPanel::sldDAC, &mixer::MixerPanel::LDac, 0x32, 3, 12},
    {"midi", &mixer::MixerPanel::SldMidi, &mixer::MixerPanel::LMidi, 0x34, 3, 1},
};

TEST_F(MixerGroup, EachLevelSliderWritesLeftThenRightAndShowsItsValue) {
    for (const auto& c : kLevelSliders) {
        SCOPED_TRACE(c.name);
        controls::TNewSlider* slider = panel.get()->*c.slider;
        QLabel* label = panel.get()->*c.label;
        bus->Clear();
        slider->SetValue(c.value);
        // Voice at 12 gives 12 << 3 = 0x60, expected in 0x32 and then in 0x33.
        const auto byte = static_cast<std::uint8_t>(c.value << c.shift);
        EXPECT_EQ(bus->MixerWrites(), (Mixes{{c.left, byte}, {std::uint8_t(c.left + 1), byte}}));
        EXPECT_EQ(label->text(), QString::number(c.value));

        // A click on the track above the thumb: one step up.
        bus->Clear();
        // Back to 0, so that the single click below must end at 1 whatever the row's value was;
        // the writes of this move are dropped by the next clear.
        slider->SetValue(0);
        bus->Clear();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 4));
        const auto one = static_cast<std::uint8_t>(1 << c.shift);
        EXPECT_EQ(bus->MixerWrites(), (Mixes{{c.left, one}, {std::uint8_t(c.left + 1), one}}));
        EXPECT_EQ(label->text(), "1");

        // The value it already has: nothing.
        bus->Clear();
        slider->SetValue(1);
        EXPECT_TRUE(bus->Log().empty());
    }
}

TEST_F(MixerGroup, ThumbDoubleClicksRestToneAtEightAndEqualizerAtSix) {
    // Start values on either side of 8, so both double clicks have to move a slider; 8 << 4 is the
    // 0x80 expected in all four registers.
    panel->sldTreble->SetValue(3);
    panel->sldBass->SetValue(12);
    bus->Clear();
    QTest::mouseDClick(panel->sldTreble->Thumb(), Qt::LeftButton);
    QTest::mouseDClick(panel->sldBass->Thumb(), Qt::LeftButton);
    EXPECT_EQ(panel->sldTreble->Value(), 8);
    EXPECT_EQ(panel->sldBass->Value(), 8);
    EXPECT_EQ(bus->MixerWrites(), (Mixes{{0x44, 0x80}, {0x45, 0x80}, {0x46, 0x80}, {0x47, 0x80}}));

    // The equalizer's sliders have a rest position of their own, and their values are also kept in
    // the context.
    QTest::mouseDClick(panel->STreble->Thumb(), Qt::LeftButton);
    QTest::mouseDClick(panel->SBass->Thumb(), Qt::LeftButton);
    EXPECT_EQ(panel->STreble->Value(), 6);
    EXPECT_EQ(panel->SBass->Value(), 6);
    EXPECT_EQ(panel->LDTreble->text(), "6");
    EXPECT_EQ(panel->LDBass->text(), "6");
    EXPECT_EQ(ctx.EqTreble, 6);
    EXPECT_EQ(ctx.EqBass, 6);
}

TEST_F(MixerGroup, RefreshShowsWhatAnotherProgramSetAndWritesMovedLevelsToBothChannels) {
    // Read in this order: master, voice, MIDI, treble, bass, then the gain's right register.
    bus->Script(0x225, {0xF8, 0x50, 0x18, 0xC0, 0x30, 0x40});
    // The level is the upper part of each byte: 0xF8 >> 3 = 31, 0x50 >> 3 = 10, 0x18 >> 3 = 3,
    // 0xC0 >> 4 = 12, 0x30 >> 4 = 3. The gain sits in the top two bits: 0x40 >> 6 = 1, one
    // doubling, shown as x2.
    panel->RefreshMixerPanel();
    EXPECT_EQ(panel->SldMaster->Value(), 31);
    EXPECT_EQ(panel->sldDAC->Value(), 10);
    EXPECT_EQ(panel->SldMidi->Value(), 3);
    EXPECT_EQ(panel->sldTreble->Value(), 12);
    EXPECT_EQ(panel->sldBass->Value(), 3);
    EXPECT_EQ(panel->LMaster->text(), "31");
    EXPECT_EQ(panel->LDac->text(), "10");
    EXPECT_EQ(panel->LMidi->text(), "3");
    EXPECT_EQ(panel->LTreble->text(), "12");
    EXPECT_EQ(panel->LBass->text(), "3");
    EXPECT_EQ(panel->LGain->text(), "x2");
    // Every slider moved, so each level went back to the chip, left then right.
    EXPECT_EQ(bus->MixerWrites(), (Mixes{{0x30, 0xF8},
                                         {0x31, 0xF8},
                                         {0x32, 0x50},
                                         {0x33, 0x50},
                                         {0x34, 0x18},
                                         {0x35, 0x18},
                                         {0x44, 0xC0},
                                         {0x45, 0xC0},
                                         {0x46, 0x30},
                                         {0x47, 0x30}}));

    // The same levels again move nothing and write nothing back.
    bus->Clear();
    // The second refresh reads the chip again, so it is given the same six bytes.
    bus->Script(0x225, {0xF8, 0x50, 0x18, 0xC0, 0x30, 0x40});
    panel->RefreshMixerPanel();
    EXPECT_TRUE(bus->MixerWrites().empty());
}

TEST_F(MixerGroup, GainButtonsDoubleAndHalveBetweenOneAndEight) {
    // The steps below count from this gain, so a different start would make all of them
    // meaningless.
    ASSERT_EQ(panel->LGain->text(), "x8");
    struct Step {
        bool up;
        const char* shown;
        Mixes writes;
    };
    // The steps run in sequence, each from the gain the one before left. The top two bits hold the
    // number of doublings, so x4 is 2 << 6 = 0x80; a press at either end of the range writes
    // nothing.
    const Step steps[] = {
        {true, "x8", {}},
        {false, "x4", {{0x41, 0x80}, {0x42, 0x80}}},
        {false, "x2", {{0x41, 0x40}, {0x42, 0x40}}},
        {false, "x1", {{0x41, 0x00}, {0x42, 0x00}}},
        {false, "x1", {}},
        {true, "x2", {{0x41, 0x40}, {0x42, 0x40}}},
        {true, "x4", {{0x41, 0x80}, {0x42, 0x80}}},
        {true, "x8", {{0x41, 0xC0}, {0x42, 0xC0}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.shown);
        bus->Clear();
        const QRect half = s.up ? panel->SGain->UpRect() : panel->SGain->DownRect();
        QTest::mousePress(panel->SGain, Qt::LeftButton, {}, half.center());
        QTest::mouseRelease(panel->SGain, Qt::LeftButton, {}, half.center());
        EXPECT_EQ(panel->LGain->text(), s.shown);
        EXPECT_EQ(bus->MixerWrites(), s.writes);
    }
}

// The writes of the chorus and reverb that the equalizer applies again.
std::vector<EmuRegisterWrite> ChorusWrites(const awe::ChorusParameterBlock& block) {
    // The register table holds the three 16-bit registers first and the four 32-bit ones after
    // them, hence the index 3 + j; the last field of a write is true for a 32-bit one.
    std::vector<EmuRegisterWrite> w;
    for (std::size_t i = 0; i < 3; ++i)
        w.push_back({awe::kChorusRegisters[i].pointer, awe::kChorusRegisters[i].data_port,
                     block.words[i], false});
    for (std::size_t j = 0; j < 4; ++j)
        w.push_back({awe::kChorusRegisters[3 + j].pointer, awe::kChorusRegisters[3 + j].data_port,
                     block.dwords[j], true});
    return w;
}
std::vector<EmuRegisterWrite> ReverbWrites(const awe::ReverbParameterBlock& block) {
    std::vector<EmuRegisterWrite> w;
    for (std::size_t i = 0; i < 28; ++i)
        w.push_back({awe::kReverbRegisters[i].pointer, awe::kReverbRegisters[i].data_port,
                     block.words[i], false});
    return w;
}

TEST_F(MixerGroup, EqualizerSliderWritesTheEqualizerThenTheSelectedChorusThenTheReverb) {
    // Nearly all the custom values differ from each other, so a word sent to the wrong register
    // shows up in the comparison.
    ctx.Effects.CustomChorus = {{0x11, 0x22, 0x33}, {0x44444, 0x55555, 0x8000, 0}};
    for (std::size_t i = 0; i < 28; ++i)
        ctx.Effects.CustomReverb.words[i] = static_cast<std::uint16_t>(0x100 + i);
    struct Case {
        const char* name;
        int chorus;
        int reverb;
        awe::ChorusParameterBlock chorus_block;
        awe::ReverbParameterBlock reverb_block;
    };
    // Chorus 9 and reverb 8 stand for the custom blocks held in the context; the other rows index
    // the preset tables directly.
    const Case cases[] = {
        {"built-in", 2, 4, awe::kChorusPresets[2], awe::kReverbPresets[4]},
        {"last built-in", 7, 7, awe::kChorusPresets[7], awe::kReverbPresets[7]},
        {"custom", 9, 8, ctx.Effects.CustomChorus, ctx.Effects.CustomReverb},
    };
    // Counts 1, 2, 3 over the cases, so the slider really moves each time and the writes come out
    // again.
    int treble = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.ChorusVariation = c.chorus;
        ctx.ReverbVariation = c.reverb;
        ++treble;
        bus->Clear();
        panel->STreble->SetValue(treble);
        EXPECT_EQ(panel->LDTreble->text(), QString::number(treble));
        EXPECT_EQ(ctx.EqTreble, treble);
        EXPECT_EQ(ctx.EqBass, 5);
        // Taken out before EqualizerWrites is called, since that clears the bus.
        const std::vector<EmuRegisterWrite> writes = bus->EmuWrites();
        // 129 for the equalizer, 7 for the chorus and 28 for the reverb, 164 in all; the slices
        // below rely on these lengths.
        ASSERT_EQ(writes.size(), 129u + 7u + 28u);

        // The equalizer as the chip layer writes it for bass 5 and this treble: the init array,
        // then its closing write.
        const std::vector<EmuRegisterWrite> equalizer = EqualizerWrites(5, treble);
        ASSERT_EQ(equalizer.size(), 129u);
        EXPECT_EQ(equalizer.back(), (EmuRegisterWrite{0x04, 0xA20, 0x003F, false}));
        EXPECT_TRUE(std::equal(equalizer.begin(), equalizer.end(), writes.begin()));
        const std::vector<EmuRegisterWrite> chorus(writes.begin() + 129, writes.begin() + 136);
        EXPECT_EQ(chorus, ChorusWrites(c.chorus_block));
        const std::vector<EmuRegisterWrite> reverb(writes.begin() + 136, writes.end());
        EXPECT_EQ(reverb, ReverbWrites(c.reverb_block));
    }

    bus->Clear();
    panel->SBass->SetValue(11);
    EXPECT_EQ(panel->LDBass->text(), "11");
    EXPECT_EQ(ctx.EqBass, 11);
    const std::vector<EmuRegisterWrite> writes = bus->EmuWrites();
    const std::vector<EmuRegisterWrite> equalizer = EqualizerWrites(11, treble);
    // std::equal takes its length from the first range, so the second must be at least as long.
    ASSERT_GE(writes.size(), equalizer.size());
    EXPECT_TRUE(std::equal(equalizer.begin(), equalizer.end(), writes.begin()));
}

TEST_F(MixerGroup, StartEqualizerAppliesTheStoredSettingsAndShowsThem) {
    panel->SetStartEqualizer(3, 9);
    EXPECT_EQ(panel->STreble->Value(), 3);
    EXPECT_EQ(panel->SBass->Value(), 9);
    EXPECT_EQ(panel->LDTreble->text(), "3");
    EXPECT_EQ(panel->LDBass->text(), "9");
    EXPECT_EQ(ctx.EqTreble, 3);
    EXPECT_EQ(ctx.EqBass, 9);
    const std::vector<EmuRegisterWrite> writes = bus->EmuWrites();
    const std::vector<EmuRegisterWrite> last = EqualizerWrites(9, 3);
    // Treble first (with the old bass), then bass: the last equalizer written is 9 and 3.
    ASSERT_EQ(writes.size(), 2 * (129u + 7u + 28u));
    // Skips the 164 writes of the treble pass to reach the equalizer of the bass pass.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), writes.begin() + 129 + 7 + 28));

    // Settings equal to what the sliders show still reach the chip, once.
    bus->Clear();
    panel->SetStartEqualizer(3, 9);
    // 164 writes are one pass, against the 328 above when both sliders moved.
    EXPECT_EQ(bus->EmuWrites().size(), 129u + 7u + 28u);
}

} // namespace
