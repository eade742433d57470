/*
 * Builds the controls that choose one of two manuals and edit its octave and velocity, and keeps
 * them in step with the records in the context. A click on a radio button or its label runs
 * SelectManual, which moves the bracket, stores the choice in ctx_.SelectedManual and then has the
 * settings loaded. Edits travel the other way: a change handler writes the control's value to the
 * record that SelectedManual points at. SelectedManual therefore has to be right before anything
 * is loaded or edited.
 */
#include "keyboard/manualrows.h"

#include "controls/lbleffct.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "station/context.h"

#include <QLabel>
#include <QPalette>
#include <QRadioButton>

namespace keyboard {

namespace {

// A thin line of the bracket, in page pixels.
QWidget* MakeLine(QWidget* page, int x, int y, int width, int height) {
    auto* line = new QWidget(page);
    line->setGeometry(x, y, width, height);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::black);
    line->setPalette(palette);
    return line;
}

// The hand cursor marks the caption as clickable; the constructor gives it the same click method
// as the radio button of its row.
controls::TLabelEffect* MakeManualLabel(QWidget* page, const QString& caption, int y) {
    auto* label = new controls::TLabelEffect(caption, page);
    label->move(42, y);
    label->resize(label->sizeHint());
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// The page is this object's QObject parent and is handed to each control as well, so nothing here
// is deleted by hand. ctx is kept as a reference and must outlive the object.
ManualRows::ManualRows(station::AppContext& ctx, QWidget* page) : QObject(page), ctx_(ctx) {
    UpperKeyb = new QRadioButton(page);
    UpperKeyb->setGeometry(24, 20, 16, 16);
    UpperKeyb->setChecked(true);
    UpperKeyb->setFocusPolicy(Qt::NoFocus);
    LowerKeyb = new QRadioButton(page);
    LowerKeyb->setGeometry(24, 55, 16, 16);
    LowerKeyb->setFocusPolicy(Qt::NoFocus);
    LabelEffect1 = MakeManualLabel(page, QStringLiteral("Upper keyboard"), 12);
    LabelEffect3 = MakeManualLabel(page, QStringLiteral("Lower keyboard"), 47);

    // The upper manual's line runs from its row (y 29) down to the settings area (y 149),
    // the lower one's from y 63; the foot at y 147 is always there.
    UpperBracketLine = MakeLine(page, 11, 29, 1, 149 - 29 + 1);
    UpperBracketTick = MakeLine(page, 11, 28, 13, 1);
    // The + 1 counts both end pixels: 149 - 63 + 1 = 87 rows, from y 63 to y 149.
    LowerBracketLine = MakeLine(page, 11, 63, 1, 149 - 63 + 1);
    LowerBracketTick = MakeLine(page, 11, 63, 13, 1);
    BracketFoot = MakeLine(page, 11, 147, 36, 1);
    // Matches UpperKeyb being checked above. SelectedManual is not read here.
    LowerBracketLine->hide();
    LowerBracketTick->hide();

    LOctave = new QLabel(QStringLiteral("Octave:"), page);
    LOctave->setGeometry(52, 140, 46, 16);
    SpinOctave = new controls::TSpinEd(page);
    SpinOctave->setGeometry(100, 136, 50, 24);
    SpinOctave->SetMinValue(0);
    SpinOctave->SetMaxValue(10);
    SpinOctave->SetValue(5);

    LNoteVel = new QLabel(QStringLiteral("Velocity:"), page);
    LNoteVel->setGeometry(164, 140, 52, 16);
    SNVel = new controls::TNewSlider(page);
    SNVel->setGeometry(218, 139, 127, 18);
    SNVel->SetTrackWidth(4);
    SNVel->SetThumbColor(page->palette().color(QPalette::Button));
    SNVel->SetThumbisRounded(false);
    SNVel->SetMinimum(0);
    SNVel->SetMaximum(127);
    SNVel->SetValue(100);
    SNVel->setFocusPolicy(Qt::NoFocus);
    LNVelValue = new QLabel(QStringLiteral("100"), page);
    LNVelValue->setGeometry(350, 140, 30, 16);

    // Handlers are connected once the controls hold their form values, so building the
    // page sends nothing and changes no record.
    QObject::connect(UpperKeyb, &QRadioButton::clicked, this, [this] { UpperKeybClick(); });
    QObject::connect(LowerKeyb, &QRadioButton::clicked, this, [this] { LowerKeybClick(); });
    LabelEffect1->OnClick = [this](QObject*) { UpperKeybClick(); };
    LabelEffect3->OnClick = [this](QObject*) { LowerKeybClick(); };
    SpinOctave->OnValueChange = [this](QObject*) { SpinOctaveChange(); };
    SNVel->OnValueChange = [this](QObject*) { SNVelValueChange(); };
    SNVel->OnThumbDblClick = [this](QObject*) { SNVelThumbDblClick(); };
}

void ManualRows::SelectManual(int manual) {
    const bool upper = manual == station::kUpperManual;
    // setChecked does not emit clicked, so this cannot re-enter SelectManual through the handlers.
    UpperKeyb->setChecked(upper);
    LowerKeyb->setChecked(!upper);
    UpperBracketLine->setVisible(upper);
    UpperBracketTick->setVisible(upper);
    LowerBracketLine->setVisible(!upper);
    LowerBracketTick->setVisible(!upper);
    // Must be stored before the settings are loaded: ShowManualSettings picks its record by this
    // index.
    ctx_.SelectedManual = manual;
    // A callback replaces the local load, so it has to call ShowManualSettings itself if octave
    // and velocity are to follow the new manual.
    if (OnManualSelected)
        OnManualSelected();
    else
        ShowManualSettings();
}

void ManualRows::UpperKeybClick() {
    SelectManual(station::kUpperManual);
}
void ManualRows::LowerKeybClick() {
    SelectManual(station::kLowerManual);
}

void ManualRows::ShowManualSettings() {
    const station::ManualSettings& m = ctx_.Manuals[ctx_.SelectedManual];
    SpinOctave->SetDispValue(m.Octave);
    SNVel->SetDispValue(m.Velocity);
    // No change handler runs during loading, so the text has to be set here by hand.
    LNVelValue->setText(QString::number(SNVel->Value()));
}

void ManualRows::SpinOctaveChange() {
    ctx_.Manuals[ctx_.SelectedManual].Octave = static_cast<std::int16_t>(SpinOctave->Value());
}

void ManualRows::SNVelValueChange() {
    ctx_.Manuals[ctx_.SelectedManual].Velocity = static_cast<std::int16_t>(SNVel->Value());
    LNVelValue->setText(QString::number(SNVel->Value()));
}

void ManualRows::SNVelThumbDblClick() {
    // SetValue runs the change handler when the slider moves, so record and text follow: a
    // velocity of 64 becomes 100 in all three places.
    SNVel->SetValue(100);
}

} // namespace keyboard
