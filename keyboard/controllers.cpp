/*
 * Builds the page's controls for one MIDI controller, one NRPN parameter, the pitch bend and its
 * range, and turns their changes into MIDI messages. A value handler sends the new value on
 * Channel() and stores it in the settings that Selected() returns, so the two stay in step.
 * Choosing a list entry works the other way round: the stored value of that entry is put into the
 * slider. The lists are filled in the order of their tables, and the same index reaches the table
 * entry and the stored value.
 */
#include "keyboard/controllers.h"

#include "controls/newslide.h"
#include "controls/newspin.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace keyboard {

namespace {

constexpr std::uint16_t kResetAllControllers = 121;
constexpr std::uint16_t kRpnLsb = 100;
constexpr std::uint16_t kRpnMsb = 101;
constexpr std::uint16_t kDataEntryMsb = 6;
constexpr const char* kRealtime = "realtime";
constexpr const char* kNotRealtime = "        "; // eight spaces

// The range is set before the value, so that the value is not judged against an earlier range.
// Without focus, using the slider leaves the keyboard focus where it was.
controls::TNewSlider* MakeSlider(QWidget* page, int minimum, int maximum, int value) {
    auto* slider = new controls::TNewSlider(page);
    slider->SetTrackWidth(4);
    slider->SetThumbColor(page->palette().color(QPalette::Button));
    slider->SetThumbisRounded(false);
    slider->SetMinimum(minimum);
    slider->SetMaximum(maximum);
    slider->SetValue(value);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

// The page is the label's Qt parent and deletes it.
QLabel* MakeLabel(QWidget* page, const QString& text, int x, int y, int width) {
    auto* label = new QLabel(text, page);
    label->setGeometry(x, y, width, 16);
    return label;
}

} // namespace

// Being a child of the page, this object is deleted along with it, and the connections made with
// `this` as context end then too.
Controllers::Controllers(station::AppContext& ctx, QWidget* page) : QObject(page), ctx_(ctx) {
    LController = MakeLabel(page, QStringLiteral("Controller:"), 52, 162, 64);
    CLCombo = new QComboBox(page);
    CLCombo->setGeometry(52, 178, 104, 22);
    CLCombo->setToolTip(QStringLiteral("MIDI controllers"));
    CLCombo->setFocusPolicy(Qt::ClickFocus);
    // Table order matters: a list index is later used directly on kControllers and
    // ControllerValues.
    for (const auto& entry : kControllers)
        CLCombo->addItem(QString::fromLatin1(entry.text));
    CLSlider = MakeSlider(page, 0, 127, 100);
    CLSlider->setGeometry(162, 180, 127, 18);
    CLValue = MakeLabel(page, QStringLiteral("100"), 294, 181, 30);

    LNrpn = MakeLabel(page, QStringLiteral("NRPN:"), 52, 206, 64);
    CmbLNrpn = new QComboBox(page);
    CmbLNrpn->setGeometry(52, 222, 120, 22);
    CmbLNrpn->setFocusPolicy(Qt::ClickFocus);
    // Here the list index is also the parameter number handed to MidiNrpn, so reordering the table
    // would change which parameter is sent.
    for (const auto& entry : kNrpnParameters)
        CmbLNrpn->addItem(QString::fromLatin1(entry.text));
    sLNrpn = MakeSlider(page, 0, 255, 0);
    sLNrpn->setGeometry(178, 224, 127, 18);
    NrpnValue = MakeLabel(page, QStringLiteral("0"), 310, 225, 40);
    // Starts empty; CmbLNrpnChange fills it in when the user picks a parameter.
    LRealtime = MakeLabel(page, QString(), 178, 244, 60);

    bLReset = new QPushButton(QStringLiteral("Reset"), page);
    bLReset->setGeometry(332, 177, 56, 24);
    bLReset->setToolTip(QStringLiteral("reset all controllers"));
    bLReset->setFocusPolicy(Qt::NoFocus);

    LPitchBend = MakeLabel(page, QStringLiteral("Pitch bend"), 402, 92, 64);
    // The full 14-bit range of a MIDI pitch bend, starting at the centre.
    sLBend = MakeSlider(page, 0, 16383, kCenterPitchBend);
    sLBend->SetOrientation(controls::slVertical);
    sLBend->SetShowScale(true);
    sLBend->SetScaleSteps(9);
    sLBend->setGeometry(414, 110, 28, 91);
    LSensitivity = MakeLabel(page, QStringLiteral("sensitivity:"), 402, 206, 64);
    SpinPbSenz = new controls::TSpinEd(page);
    SpinPbSenz->setGeometry(410, 224, 44, 24);
    SpinPbSenz->SetMinValue(2);
    SpinPbSenz->SetMaxValue(12);
    SpinPbSenz->SetValue(2);
    SpinPbSenz->SetEditorEnabled(false);
    SpinPbSenz->SetColor(page->palette().color(QPalette::Button));

    // Connected once the controls hold their form values: building the page sends nothing.
    QObject::connect(CLCombo, &QComboBox::activated, this, [this](int) { CLComboChange(); });
    // Two kinds of slider callback: the OnValueChange handlers send and store, while the
    // OnDispValue handlers merely refresh the number beside the slider.
    CLSlider->OnValueChange = [this](QObject*) { CLSliderValueChange(); };
    CLSlider->OnDispValue = [this](QObject*) { CLSliderDispValue(); };
    CLSlider->OnThumbDblClick = [this](QObject*) { CLSliderThumbDblClick(); };
    QObject::connect(CmbLNrpn, &QComboBox::activated, this, [this](int) { CmbLNrpnChange(); });
    sLNrpn->OnValueChange = [this](QObject*) { sLNrpnValueChange(); };
    sLNrpn->OnDispValue = [this](QObject*) { sLNrpnDispValue(); };
    sLNrpn->OnThumbDblClick = [this](QObject*) { sLNrpnThumbDblClick(); };
    sLBend->OnValueChange = [this](QObject*) { sLBendValueChange(); };
    sLBend->OnThumbDblClick = [this](QObject*) { sLBendThumbDblClick(); };
    SpinPbSenz->OnValueChange = [this](QObject*) { SpinPbsenzChange(); };
    QObject::connect(bLReset, &QPushButton::clicked, this, [this] { bLResetClick(); });
}

// QComboBox emits activated only for a choice by the user, so setCurrentIndex does not run
// CLComboChange and CurrentController has to be set here by hand.
void Controllers::ChooseStartController() {
    CLCombo->setCurrentIndex(0);
    CurrentController = kControllers[0].controller;
}

void Controllers::ChooseStartNrpn() {
    // The slider keeps its form range 0..255: the list's handler does not run.
    CmbLNrpn->setCurrentIndex(kStartNrpnParameter);
}

// Brings the controls in line with the selected settings. Both lists must have a current entry: an
// index of -1 would become a huge subscript after the cast.
void Controllers::ShowManualSettings() {
    const station::ManualSettings& m = Selected();
    CLSlider->SetDispValue(m.ControllerValues[static_cast<std::size_t>(CLCombo->currentIndex())]);
    sLNrpn->SetDispValue(m.NrpnValues[static_cast<std::size_t>(CmbLNrpn->currentIndex())]);
    SpinPbSenz->SetDispValue(m.BendRange);
    sLBend->SetDispValue(m.PitchBend);
}

void Controllers::CLComboChange() {
    const int index = CLCombo->currentIndex();
    if (index < 0)
        return;
    // Must come before the slider is set: its change handler sends under CurrentController, and
    // the new entry's value would otherwise go to the previous controller.
    CurrentController = kControllers[static_cast<std::size_t>(index)].controller;
    CLSlider->SetValue(Selected().ControllerValues[static_cast<std::size_t>(index)]);
}

void Controllers::CLSliderValueChange() {
    const auto value = static_cast<std::uint16_t>(CLSlider->Value());
    // The message goes out even when no list entry is current; only the storing needs an index.
    // The slider's range of 0 to 127 fits the byte it is stored in.
    ctx_.Midi.MidiSend(station::kMidiControlChange, Channel(), CurrentController, value);
    const int index = CLCombo->currentIndex();
    if (index >= 0)
        Selected().ControllerValues[static_cast<std::size_t>(index)] =
            static_cast<std::uint8_t>(value);
}

void Controllers::CLSliderDispValue() {
    CLValue->setText(QString::number(CLSlider->Value()));
}

void Controllers::CLSliderThumbDblClick() {
    // The halved sum is rounded down, so 1 is added to reach the usual MIDI centre: (0 + 127) / 2
    // + 1 = 64.
    CLSlider->SetValue((CLSlider->Minimum() + CLSlider->Maximum()) / 2 + 1);
}

void Controllers::CmbLNrpnChange() {
    const int index = CmbLNrpn->currentIndex();
    if (index < 0)
        return;
    const NrpnEntry& entry = kNrpnParameters[static_cast<std::size_t>(index)];
    // A value outside the new range moves to its bound; that move belongs to no parameter,
    // so it is neither sent nor remembered: the record keeps the parameter's own value.
    changing_range_ = true;
    // The new range has to be in place before the stored value is set below, or that value could
    // be cut to the range of the previous parameter.
    sLNrpn->SetMinimum(entry.minimum);
    sLNrpn->SetMaximum(entry.maximum);
    changing_range_ = false;
    LRealtime->setText(QString::fromLatin1(entry.realtime ? kRealtime : kNotRealtime));
    // Set after the flag is cleared, so that a change caused by this value is handled as a normal
    // one.
    sLNrpn->SetValue(Selected().NrpnValues[static_cast<std::size_t>(index)]);
}

void Controllers::sLNrpnValueChange() {
    // Set while CmbLNrpnChange swaps the range; without this exit, a value pushed to a bound would
    // overwrite the stored value of the newly chosen parameter.
    if (changing_range_)
        return;
    const int index = CmbLNrpn->currentIndex();
    if (index < 0)
        return;
    // Signed, because some parameter ranges extend below zero.
    const auto value = static_cast<std::int16_t>(sLNrpn->Value());
    ctx_.Midi.MidiNrpn(Channel(), static_cast<std::uint16_t>(index), value);
    Selected().NrpnValues[static_cast<std::size_t>(index)] = value;
}

void Controllers::sLNrpnDispValue() {
    NrpnValue->setText(QString::number(sLNrpn->Value()));
}

void Controllers::sLNrpnThumbDblClick() {
    // Integer division truncates toward zero: 0 for the ranges around zero.
    sLNrpn->SetValue((sLNrpn->Minimum() + sLNrpn->Maximum()) / 2);
}

void Controllers::sLBendValueChange() {
    const auto value = static_cast<std::uint16_t>(sLBend->Value());
    ctx_.Midi.MidiPitchBend(Channel(), value);
    // The slider ends at 16383, so the value fits a signed 16-bit number unchanged.
    Selected().PitchBend = static_cast<std::int16_t>(value);
}

void Controllers::sLBendThumbDblClick() {
    sLBend->SetValue(kCenterPitchBend);
}

void Controllers::SpinPbsenzChange() {
    // Registered parameter 0, pitch-bend sensitivity, in semitones; the parameter stays open.
    const auto semitones = static_cast<std::uint16_t>(SpinPbSenz->Value());
    // The order is essential: data entry applies to the parameter selected last, so both halves of
    // the number 0 go first. For 12 semitones the controllers sent are 101 = 0, 100 = 0, 6 = 12.
    ctx_.Midi.MidiSend(station::kMidiControlChange, Channel(), kRpnMsb, 0);
    ctx_.Midi.MidiSend(station::kMidiControlChange, Channel(), kRpnLsb, 0);
    ctx_.Midi.MidiSend(station::kMidiControlChange, Channel(), kDataEntryMsb, semitones);
    Selected().BendRange = static_cast<std::uint8_t>(semitones);
}

void Controllers::bLResetClick() {
    // Sent before the slider is touched, so a controller value that the slider sends afterwards is
    // not wiped out by the reset.
    ctx_.Midi.MidiSend(station::kMidiControlChange, Channel(), kResetAllControllers, 0);
    station::ManualSettings& m = Selected();
    // Replaces the values of all listed controllers, not just the one on show; the slider then
    // takes its value from the fresh defaults. `m` is a reference, so this changes the stored
    // settings themselves.
    m.ControllerValues = station::kDefaultControllerValues;
    const int index = CLCombo->currentIndex();
    if (index >= 0)
        CLSlider->SetValue(m.ControllerValues[static_cast<std::size_t>(index)]);
    // Clears the stored value of every NRPN parameter; this handler itself sends no NRPN message
    // for them.
    m.NrpnValues.fill(0);
    sLNrpn->SetDispValue(0);
}

} // namespace keyboard
