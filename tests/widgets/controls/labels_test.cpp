/*
 * Checks how the two label classes derive their look from a few settings, first on the pure tables
 * and then on live widgets. In the effect label a scheme supplies colours and a style supplies
 * depths and directions; changing one of those by hand turns the scheme or style into the custom
 * one, except for the font colour. Button mode drives the style from the mouse. The shadowed label
 * is checked by its size and by the pixels it draws.
 */
#include "controls/label3d.h"
#include "controls/lbleffct.h"
#include "controlstest.h"

#include <QMouseEvent>

using controls::TLabel3D;
using controls::TLabelEffect;
using controlstest::ControlsTest;
using controlstest::Counter;

TEST(EffectLabelRules, SchemeColoursAreTheFixedOnes) {
    struct Case {
        controls::TColourScheme scheme;
        QColor highlight, shadow, text;
    } cases[] = {
        {controls::csText, Qt::white, QColor(0x80, 0x80, 0x80), Qt::black},
        {controls::csWindows, Qt::white, Qt::black, QColor(0x80, 0x80, 0x80)},
        {controls::csEmbossed, Qt::white, Qt::black, QColor(0xC0, 0xC0, 0xC0)},
        {controls::csGold, QColor(255, 255, 0), Qt::black, QColor(0x80, 0x80, 0)},
        {controls::csSteel, QColor(0, 255, 255), QColor(0, 0, 0x80), QColor(0, 0x80, 0x80)},
    };
    // The scheme number is appended to a failure, since the loop's checks all share the same
    // source lines.
    for (const Case& c : cases) {
        const controls::SchemeColours got = controls::SchemeTable(c.scheme);
        EXPECT_EQ(got.highlight, c.highlight) << int(c.scheme);
        EXPECT_EQ(got.shadow, c.shadow) << int(c.scheme);
        EXPECT_EQ(got.text, c.text) << int(c.scheme);
    }
    // Offsets are in widget coordinates, where y grows downwards: up-left is (-1, -1) and
    // down-left is (-1, 1).
    EXPECT_EQ(controls::DirectionOffset(controls::edUpLeft), QPoint(-1, -1));
    EXPECT_EQ(controls::DirectionOffset(controls::edDownLeft), QPoint(-1, 1));
}

// The grey font colour is the text colour of the windows scheme, so a new label must already have
// its scheme applied without a setter call.
TEST_F(ControlsTest, EffectLabelStartsRaisedInWindowsColours) {
    TLabelEffect label("Upper keyboard", window());
    EXPECT_EQ(label.font().family(), "Times New Roman");
    EXPECT_EQ(label.font().pointSize(), 20);
    EXPECT_EQ(label.FontColor(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(label.EffectStyle(), controls::esRaised);
    EXPECT_EQ(label.ColourScheme(), controls::csWindows);
    EXPECT_TRUE(label.Transparent());
    EXPECT_EQ(label.DirectionHighlight(), controls::edUpLeft);
    EXPECT_EQ(label.DirectionShadow(), controls::edDownRight);
}

TEST_F(ControlsTest, LaterFontColourOutlivesTheScheme) {
    TLabelEffect label("Lower keyboard", window());
    label.SetColourScheme(controls::csText);
    // Font colour is the exception among the colours: setting it leaves the scheme name and the
    // other two colours alone, while the shadow colour below switches the scheme to custom.
    label.SetFontColor(Qt::red);
    EXPECT_EQ(label.FontColor(), QColor(Qt::red));
    EXPECT_EQ(label.ColourHighlight(), QColor(Qt::white));
    EXPECT_EQ(label.ColourShadow(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(label.ColourScheme(), controls::csText);
    label.SetColourShadow(Qt::blue);
    EXPECT_EQ(label.ColourScheme(), controls::csCustom);
    label.SetColourScheme(controls::csGold);
    // The custom scheme has no colours of its own. Gold has replaced the blue set earlier, so the
    // gold colours stay and blue does not come back.
    label.SetColourScheme(controls::csCustom); // the colours last in use
    EXPECT_EQ(label.ColourShadow(), QColor(Qt::black));
    EXPECT_EQ(label.FontColor(), QColor(0x80, 0x80, 0));
}

TEST_F(ControlsTest, SettingADepthOrDirectionMakesTheStyleCustom) {
    TLabelEffect label("x", window());
    label.SetDepthShadow(3);
    EXPECT_EQ(label.EffectStyle(), controls::esCustom);
    EXPECT_EQ(label.DepthShadow(), 3);
    // A named style overwrites values set by hand: the depth of 3 becomes 5. Flying also takes its
    // highlight from the scheme's shadow colour, so the next style has to restore the white.
    label.SetEffectStyle(controls::esFlying);
    EXPECT_EQ(label.DepthShadow(), 5);
    EXPECT_EQ(label.ColourHighlight(), QColor(Qt::black)); // the scheme's shadow colour
    label.SetEffectStyle(controls::esShadow);
    EXPECT_EQ(label.ColourHighlight(), QColor(Qt::white));
    EXPECT_EQ(label.DirectionHighlight(), controls::edNone);
    EXPECT_EQ(label.DepthShadow(), 2);
    label.SetDirectionHighlight(controls::edUp);
    EXPECT_EQ(label.EffectStyle(), controls::esCustom);
}

TEST_F(ControlsTest, ButtonLabelSinksWhilePressedInside) {
    ShowWindow();
    auto* label = new TLabelEffect("Upper keyboard", window());
    label->show();
    label->SetEffectStyle(controls::esShadow);
    // Button mode imposes the raised style, replacing the shadow style set just before.
    label->SetAsButton(true);
    EXPECT_EQ(label->EffectStyle(), controls::esRaised);
    Counter clicks;
    label->OnClick = clicks.Handler();
    const QPoint inside(5, 5);
    // Lies 20 pixels beyond the right edge, so the label has to follow the mouse while the button
    // is held.
    const QPoint outside(label->width() + 20, 5);
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(label->EffectStyle(), controls::esSunken);
    QTest::mouseMove(label, outside);
    EXPECT_EQ(label->EffectStyle(), controls::esRaised);
    QTest::mouseMove(label, inside);
    EXPECT_EQ(label->EffectStyle(), controls::esSunken);
    QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(label->EffectStyle(), controls::esRaised);
    EXPECT_EQ(clicks.calls, 1);
    // The label's own switches between raised and sunken must not end button mode, although a
    // style set from outside does, as the next step shows.
    EXPECT_TRUE(label->AsButton());
    // A plain label only clicks.
    label->SetEffectStyle(controls::esNone);
    EXPECT_FALSE(label->AsButton());
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(label->EffectStyle(), controls::esNone);
    QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
    // The counter runs on from the first click, so 2 means one more.
    EXPECT_EQ(clicks.calls, 2);
}

TEST_F(ControlsTest, RotatedLabelAlignsLeft) {
    TLabelEffect label("Tilt", window());
    label.setAlignment(Qt::AlignRight);
    label.SetAngle(45);
    EXPECT_EQ(label.Angle(), 45);
    // Tests one bit, because the alignment value can carry vertical flags as well. The earlier
    // right alignment must have been replaced.
    EXPECT_TRUE(label.alignment() & Qt::AlignLeft);
}

TEST_F(ControlsTest, Label3DLeavesRoomForItsShadow) {
    TLabel3D label("MIDI output:", window());
    // Measures in a box far larger than the text so that nothing limits the result. The mnemonic
    // flag makes an ampersand count as an underline mark, not as a character.
    const QSize text = label.fontMetrics()
                           .boundingRect(QRect(0, 0, 1000, 1000),
                                         Qt::AlignLeft | Qt::TextShowMnemonic, label.text())
                           .size();
    EXPECT_EQ(label.size(), text + QSize(1, 1));
    EXPECT_EQ(label.ShadowColor(), label.palette().color(QPalette::Light));
    // The shadow copy lands one pixel right and down of the text.
    label.SetShadowColor(Qt::red);
    // An opaque white ground keeps whatever lies behind the label out of the picture. White also
    // fails the green limit below, so the background cannot count as red.
    label.SetTransparent(false);
    label.SetColor(Qt::white);
    const QImage image = label.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
    EXPECT_GT(red, 0);
}
