// Renders every control in its main states into one picture in the build folder, for people to
// look at: controls-sheet.png.
#include "controls/chklist.h"
#include "controls/drggauge.h"
#include "controls/label3d.h"
#include "controls/lbleffct.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "controlstest.h"

#include <QImage>
#include <QLabel>

using namespace controls;
using controlstest::ControlsTest;

namespace {

// Lays out captioned widgets from top to bottom with a moving cursor. Row comes before the first
// Cell, since it sets the line the cells stand on, and Bottom gives the needed height once the
// last cell is in place. Labels and widgets become children of the root, which then owns them.
class Sheet {
public:
    explicit Sheet(QWidget* root) : root_(root) {}

    // Starts a new row of cells under a title.
    void Row(const QString& title, int height) {
        // Moves below the previous row plus a gap of 8. The first row has no predecessor and stays
        // at 0. With 24-pixel cells that row grows to 24 + 34 = 58, so the second starts at 66.
        y_ += row_height_ + (row_height_ ? 8 : 0);
        x_ = 8;
        // Only a minimum, made of the title and the requested height. Cell raises it when a widget
        // with its caption needs more.
        row_height_ = height + 18;
        auto* label = new QLabel(title, root_);
        label->setGeometry(8, y_, 800, 16);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        x_ = 8;
    }
    // Places `w` in the current row with a caption above it.
    template <typename W> W* Cell(W* w, const QString& caption, QSize size) {
        auto* label = new QLabel(caption, root_);
        QFont small = label->font();
        small.setPointSize(7);
        label->setFont(small);
        // At least 60 wide, so that a 14-pixel spin button still has a readable caption. The
        // cursor below advances by the same width plus 12: from 8 to 80 for such a button.
        label->setGeometry(x_, y_ + 16, std::max(size.width(), 60), 14);
        // Parent first, geometry second: the position is relative to the parent, and reparenting
        // resets it. The builders below create their widgets without a parent, so this call also
        // settles who deletes them.
        w->setParent(root_);
        w->setGeometry(x_, y_ + 32, size.width(), size.height());
        // 32 pixels lie above the widget for title and caption, and 2 are added below it.
        row_height_ = std::max(row_height_, size.height() + 34);
        x_ += std::max(size.width(), 60) + 12;
        // Hands the widget back with its own type, so callers can go on setting it up in the same
        // expression.
        return w;
    }
    int Bottom() const { return y_ + row_height_ + 8; }

private:
    // Not owned; it must outlive the sheet.
    QWidget* root_;
    int x_ = 8;
    int y_ = 0;
    // Zero means that no row has been started, which suppresses the first gap.
    int row_height_ = 0;
};

// Number base and limits go in before the value, because SetValue clamps against them and
// hexadecimal fields compare unsigned.
TSpinEd* Spin(bool hex, int max_length, int min, int max, int value) {
    auto* e = new TSpinEd;
    e->SetHexNumber(hex);
    e->SetMaxLength(static_cast<std::uint16_t>(max_length));
    e->SetMinValue(min);
    e->SetMaxValue(max);
    e->SetValue(value);
    return e;
}

// The maximum has to precede the value: a value above the current maximum would be cut down and
// stay there.
TNewSlider* Slider(TSliderOrientation o, int max, int value) {
    auto* s = new TNewSlider;
    s->SetOrientation(o);
    s->SetMaximum(max);
    s->SetValue(value);
    return s;
}

TcheckList* List(TSelectedStyle style) {
    auto* l = new TcheckList;
    l->SetSelectedStyle(style);
    l->SetTabStops("16");
    l->SetItemHeight(16);
    for (const char* row :
         {"Reverb mode\t0000", "Early reflections\t44C3", "Feedback\tFFFF", "Damping\t0F00"})
        l->addItem(QString::fromLatin1(row));
    // Selects the second row, after the rows exist, so each list shows a selected row beside
    // unselected ones.
    l->SetItemIndex(1);
    return l;
}

} // namespace

TEST_F(ControlsTest, RendersEveryControlIntoTheSheet) {
    window()->resize(1000, 760);
    window()->setAutoFillBackground(true);
    Sheet sheet(window());

    sheet.Row("Spin edits", 26);
    sheet.Cell(Spin(true, 4, 0, 65535, 0x3F6), "hex, 4 digits", QSize(72, 24));
    // In a hexadecimal field -1 has all 32 bits set, so both the maximum and the value are
    // FFFFFFFF.
    sheet.Cell(Spin(true, 8, 0, -1, -1), "hex, 32 bits", QSize(100, 24));
    sheet.Cell(Spin(false, 0, 0, 10, 5), "decimal", QSize(72, 24));
    TSpinEd* pbsenz = sheet.Cell(Spin(false, 0, 2, 12, 2), "button face", QSize(72, 24));
    pbsenz->SetEditorEnabled(false);
    pbsenz->SetColor(pbsenz->palette().color(QPalette::Button));
    // The two pointers are kept because their buttons are pressed once the window is visible.
    TSpinEd* up = sheet.Cell(Spin(false, 0, 0, 127, 7), "up pressed", QSize(72, 24));
    TSpinEd* down = sheet.Cell(Spin(false, 0, 0, 127, 7), "down pressed", QSize(72, 24));
    sheet.Cell(Spin(false, 0, 0, 127, 3), "disabled", QSize(72, 24))->setEnabled(false);

    sheet.Row("Spin buttons", 26);
    sheet.Cell(new TSpinBtn, "normal", QSize(14, 26));
    TSpinBtn* bare_up = sheet.Cell(new TSpinBtn, "up", QSize(14, 26));
    TSpinBtn* bare_down = sheet.Cell(new TSpinBtn, "down", QSize(14, 26));
    sheet.Cell(new TSpinBtn, "disabled", QSize(14, 26))->setEnabled(false);
    sheet.Cell(new TSpinBtn, "large", QSize(20, 40));

    sheet.Row("Horizontal sliders", 20);
    // Kept as the enabled counterpart of the disabled slider in the thumb colour check at the end.
    TNewSlider* tall = sheet.Cell(Slider(slHoriz, 127, 100), "tall", QSize(100, 16));
    sheet.Cell(Slider(slHoriz, 127, 60), "flat", QSize(100, 16))->SetThumbStyle(tsFlat);
    sheet.Cell(Slider(slHoriz, 127, 30), "rough", QSize(100, 16))->SetThumbStyle(tsRough);
    TNewSlider* rounded = sheet.Cell(Slider(slHoriz, 11, 8), "rounded", QSize(100, 20));
    rounded->SetThumbisRounded(true);
    // 6488 is a tenth of the way along: 6488 * 101 / 65535 puts the thumb about 10 pixels from the
    // left, given a 10-pixel thumb in 111.
    TNewSlider* rval = sheet.Cell(Slider(slHoriz, 65535, 6488), "bevel 5", QSize(111, 20));
    rval->SetThumbBevel(5);
    sheet.Cell(Slider(slHoriz, 255, 0), "no frame", QSize(100, 16))->SetHasFrame(false);
    TNewSlider* disabled_h = sheet.Cell(Slider(slHoriz, 127, 64), "disabled", QSize(100, 16));
    disabled_h->setEnabled(false);

    sheet.Row("Vertical sliders", 91);
    TNewSlider* bend = sheet.Cell(Slider(slVertical, 16383, 8192), "bend, scale 9", QSize(24, 91));
    bend->SetShowScale(true);
    bend->SetScaleSteps(9);
    sheet.Cell(Slider(slVertical, 31, 20), "rough", QSize(20, 91))->SetThumbStyle(tsRough);
    TNewSlider* treble = sheet.Cell(Slider(slVertical, 15, 4), "rough, no frame", QSize(20, 91));
    treble->SetThumbStyle(tsRough);
    treble->SetHasFrame(false);
    sheet.Cell(Slider(slVertical, 31, 31), "flat", QSize(20, 91))->SetThumbStyle(tsFlat);
    sheet.Cell(Slider(slVertical, 31, 10), "disabled", QSize(20, 91))->setEnabled(false);

    sheet.Row("Gauges", 20);
    auto* position = sheet.Cell(new TDragGauge, "simple, no text", QSize(127, 16));
    position->SetBarColor(QColor(0, 0, 128));
    position->SetBorderStyle(bsSimple);
    position->SetTextStyle(tsNone);
    position->SetCurValue(49);
    auto* memory = sheet.Cell(new TDragGauge, "numbers", QSize(200, 20));
    memory->SetBarColor(QColor(0, 255, 0));
    memory->SetTextStyle(tsNumbers);
    // The maximum is raised first, since a current value above the maximum is clamped.
    memory->SetMaxValue(2048);
    memory->SetCurValue(512);
    sheet.Cell(new TDragGauge, "percent", QSize(150, 20))->SetCurValue(66);
    auto* empty = sheet.Cell(new TDragGauge, "maximum 0", QSize(100, 20));
    empty->SetMaxValue(0);
    auto* disabled_g = sheet.Cell(new TDragGauge, "disabled", QSize(120, 20));
    disabled_g->SetCurValue(70);
    disabled_g->setEnabled(false);

    sheet.Row("Check lists", 72);
    sheet.Cell(List(psStandard), "standard", QSize(190, 72));
    sheet.Cell(List(psCheckbox), "check box", QSize(190, 72));
    sheet.Cell(List(psBold), "bold", QSize(190, 72));
    sheet.Cell(List(psCheckbox), "disabled", QSize(190, 72))->setEnabled(false);

    sheet.Row("3D labels", 20);
    sheet.Cell(new TLabel3D("MIDI output:"), "normal", QSize(110, 18));
    auto* shadowed = sheet.Cell(new TLabel3D("RAM free (k)"), "dark shadow", QSize(110, 18));
    shadowed->SetShadowColor(Qt::black);
    sheet.Cell(new TLabel3D("MIDI Digital  EQ"), "disabled", QSize(110, 18))->setEnabled(false);

    sheet.Row("Effect labels: styles", 36);
    const std::pair<TEffectStyle, const char*> styles[] = {
        {esNone, "none"},     {esRaised, "raised"}, {esSunken, "sunken"},
        {esShadow, "shadow"}, {esFlying, "flying"},
    };
    for (const auto& [style, name] : styles) {
        auto* l = sheet.Cell(new TLabelEffect("Upper"), name, QSize(100, 36));
        l->SetEffectStyle(style);
    }
    auto* custom = sheet.Cell(new TLabelEffect("Custom"), "custom depth 3", QSize(110, 40));
    // Setting a depth is enough to leave the default raised style for the custom one; no style
    // call is needed.
    custom->SetDepthShadow(3);
    custom->SetDirectionShadow(edDown);

    sheet.Row("Effect labels: schemes, rotation, button", 60);
    const std::pair<TColourScheme, const char*> schemes[] = {
        {csText, "text"}, {csWindows, "windows"}, {csEmbossed, "embossed"},
        {csGold, "gold"}, {csSteel, "steel"},
    };
    for (const auto& [scheme, name] : schemes) {
        auto* l = sheet.Cell(new TLabelEffect("Lower"), name, QSize(90, 36));
        l->SetColourScheme(scheme);
    }
    auto* rotated = sheet.Cell(new TLabelEffect("Tilt"), "30 degrees, opaque", QSize(80, 60));
    rotated->SetTransparent(false);
    rotated->SetColor(Qt::white);
    rotated->SetAngle(30);
    auto* pressed_label = sheet.Cell(new TLabelEffect("Press"), "button pressed", QSize(90, 36));
    // Only makes the label a raised button. The sunken look named in the caption comes from the
    // press further down.
    pressed_label->SetAsButton(true);
    sheet.Cell(new TLabelEffect("Off"), "disabled", QSize(70, 36))->setEnabled(false);

    // The final height is known only now. Showing the window after the last cell also makes the
    // children visible without a show call for each.
    window()->resize(1000, sheet.Bottom());
    ShowWindow();

    // Pressed states are held by real presses while the picture is taken.
    QTest::mousePress(up->Button(), Qt::LeftButton, {}, QPoint(5, 3));
    // The events go straight to the widget named, so several buttons can be held down at once. The
    // points pick a half: y = 3 is in the upper one, y = 16 and y = 20 are in the lower one.
    QTest::mousePress(down->Button(), Qt::LeftButton, {}, QPoint(5, 16));
    QTest::mousePress(bare_up, Qt::LeftButton, {}, QPoint(5, 3));
    QTest::mousePress(bare_down, Qt::LeftButton, {}, QPoint(5, 20));
    QTest::mousePress(pressed_label, Qt::LeftButton, {}, QPoint(5, 5));
    // Confirms that the presses took effect before the picture is taken; otherwise the sheet would
    // show resting controls under captions that say pressed.
    EXPECT_EQ(pressed_label->EffectStyle(), esSunken);
    EXPECT_TRUE(bare_up->UpPressed());

    const QImage image = window()->grab().toImage();
    // Fatal on failure, because the next check reads the same path. Loading the picture again
    // shows that what was written can be decoded and kept its size.
    ASSERT_TRUE(image.save(QStringLiteral(CONTROLS_SHEET_PATH))) << CONTROLS_SHEET_PATH;
    EXPECT_EQ(QImage(QStringLiteral(CONTROLS_SHEET_PATH)).size(), image.size());

    // A disabled slider's thumb is grey; an enabled one has the button face.
    const auto thumb_colour = [&](TNewSlider* s) {
        // Works from the thumb's centre, away from its bevelled edges. Widget positions are in
        // logical pixels and the grabbed image is in device pixels, hence the scaling: at a ratio
        // of 2, (50, 100) is read at (100, 200).
        const QPoint c = s->Thumb()->mapTo(window(), s->Thumb()->rect().center());
        return image.pixelColor(c * image.devicePixelRatio());
    };
    EXPECT_EQ(thumb_colour(disabled_h), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(thumb_colour(tall), tall->ThumbColor());

    // The casts give the list a single element type, which the loop needs to deduce it. The point
    // (5, 5) is inside the label, so its release ends in the raised style.
    for (QWidget* w : {static_cast<QWidget*>(up->Button()), static_cast<QWidget*>(down->Button()),
                       static_cast<QWidget*>(bare_up), static_cast<QWidget*>(bare_down),
                       static_cast<QWidget*>(pressed_label)})
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed_label->EffectStyle(), esRaised);
}
