/*
 * Fills the instrument list of each manual row with the names the manager library reports for the
 * row's bank, and sends the row's choice to the card as MIDI messages. A new bank goes through
 * SendBankAndProgram, which sends bank and program together, while a new choice in a list sends a
 * program change alone. Switching the synthesizer emulation stores the choice, reads the sound
 * memory figures again and refreshes both rows. Other code starts the same refresh through a
 * callback in the shared context, which is set for as long as the object lives.
 */
#include "keyboard/instruments.h"

#include "access/awemanager.h"
#include "controls/newspin.h"
#include "platform/qt/windowstext.h"
#include "platform/windows/userservices.h"
#include "platform/windows/waitcursor.h"
#include "station/context.h"
#include "station/settings.h"
#include "sysex/sbwinini.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace keyboard {

// The name is joined on after the number is filled in, so a "%1" inside a name stays as it is.
QString InstrumentEntry(int program, const std::string& name) {
    // The names come from the card as bytes of the Windows character set.
    return QStringLiteral("%1:").arg(program, 3, 10, QLatin1Char('0')) +
           platform::FromWindowsText(name);
}

namespace {

// The range 0..127 is that of a MIDI data byte. The value is set before the constructor assigns
// OnValueChange, so building the row sends nothing.
controls::TSpinEd* MakeBankSpin(QWidget* page, int y) {
    auto* spin = new controls::TSpinEd(page);
    spin->setGeometry(428, y, 44, 24);
    spin->SetMinValue(0);
    spin->SetMaxValue(127);
    spin->SetValue(0);
    return spin;
}

QComboBox* MakeList(QWidget* page, int y) {
    auto* list = new QComboBox(page);
    list->setGeometry(262, y, 134, 22);
    list->setEditable(false);
    list->setFocusPolicy(Qt::ClickFocus);
    return list;
}

} // namespace

Instruments::Instruments(station::AppContext& ctx, QWidget* keyboard_page, QWidget* awe32_page)
    : QObject(keyboard_page), ctx_(ctx) {
    ctx_.RefreshInstruments = [this] { RefreshInstruments(); };
    UInstr = MakeList(keyboard_page, 17);
    LInstr = MakeList(keyboard_page, 52);
    LUBank = new QLabel(QStringLiteral("Bank"), keyboard_page);
    LUBank->setGeometry(399, 21, 28, 16);
    LLBank = new QLabel(QStringLiteral("Bank"), keyboard_page);
    LLBank->setGeometry(399, 56, 28, 16);
    SUBank = MakeBankSpin(keyboard_page, 16);
    SLBank = MakeBankSpin(keyboard_page, 51);

    LSynth = new QLabel(QStringLiteral("Synth emulation:"), awe32_page);
    LSynth->setGeometry(10, 8, 110, 16);
    SelectSyn = new QComboBox(awe32_page);
    SelectSyn->setGeometry(10, 26, 120, 22);
    SelectSyn->setFocusPolicy(Qt::ClickFocus);
    for (const char* emulation : kEmulations)
        SelectSyn->addItem(QString::fromLatin1(emulation));

    // QComboBox emits activated only when the user picks an entry, so setCurrentIndex elsewhere in
    // this class runs none of these handlers.
    QObject::connect(UInstr, &QComboBox::activated, this, [this](int) { UInstrChange(); });
    QObject::connect(LInstr, &QComboBox::activated, this, [this](int) { LInstrChange(); });
    SUBank->OnValueChange = [this](QObject*) { SUBankChange(); };
    SLBank->OnValueChange = [this](QObject*) { SLBankChange(); };
    QObject::connect(SelectSyn, &QComboBox::activated, this, [this](int) { SelectSynChange(); });
}

QComboBox* Instruments::List(int manual) const {
    return manual == station::kUpperManual ? UInstr : LInstr;
}
controls::TSpinEd* Instruments::Bank(int manual) const {
    return manual == station::kUpperManual ? SUBank : SLBank;
}

// The callback captures this object, so it must not outlive it.
Instruments::~Instruments() {
    ctx_.RefreshInstruments = nullptr;
}

// With the bank label at 399 the right edge is 395, so a left of 262 gives a width of 133. A left
// of 350 would give 45 and is raised to 80, and the list then reaches under the label.
void Instruments::PlaceLists(int left) {
    const int right = LUBank->x() - 4;
    for (QComboBox* list : {UInstr, LInstr})
        list->setGeometry(left, list->y(), std::max(right - left, 80), list->height());
}

void Instruments::ShowEmulation(std::uint16_t emulation) {
    // An index the list does not have shows no entry.
    SelectSyn->setCurrentIndex(emulation < kEmulations.size() ? emulation : -1);
}

// The bank must go first: by the MIDI standard a bank select takes effect with the next program
// change.
void Instruments::SendBankAndProgram(int manual) {
    const auto channel = static_cast<std::uint16_t>(ctx_.Manuals[manual].Channel);
    // Bank select is controller 0 alone; the card takes no controller 32.
    ctx_.Midi.MidiSend(station::kMidiControlChange, channel, 0,
                       static_cast<std::uint16_t>(Bank(manual)->Value()));
    // A list without a selection has index -1, which is sent as program 0.
    const int program = List(manual)->currentIndex();
    ctx_.Midi.MidiProgramChange(channel, static_cast<std::uint16_t>(program < 0 ? 0 : program));
}

void Instruments::FillInstrumentList(int manual) {
    QComboBox* list = List(manual);
    // Clearing the list loses its selection, so the program number is kept here and stays the same
    // across banks; the first fill starts at 0.
    const int selected = list->currentIndex() < 0 ? 0 : list->currentIndex();
    const auto bank = static_cast<std::uint16_t>(Bank(manual)->Value());
    list->clear();
    for (int program = 0; program < station::kPrograms; ++program)
        list->addItem(InstrumentEntry(
            program, ctx_.Manager.AweGetInstrumentName(bank, static_cast<std::uint16_t>(program))));
    list->setCurrentIndex(selected);
    // The program is read back from the list, so this has to follow setCurrentIndex.
    SendBankAndProgram(manual);
}

void Instruments::RefreshInstruments() {
    FillInstrumentList(station::kUpperManual);
    FillInstrumentList(station::kLowerManual);
    ShowInstrumentCount();
}

// The callback is optional; without one nothing is shown.
void Instruments::ShowInstrumentCount() {
    if (ctx_.ShowInstrumentCount)
        ctx_.ShowInstrumentCount();
}

void Instruments::UInstrChange() {
    ctx_.Midi.MidiProgramChange(
        static_cast<std::uint16_t>(ctx_.Manuals[station::kUpperManual].Channel),
        static_cast<std::uint16_t>(UInstr->currentIndex()));
}

void Instruments::LInstrChange() {
    ctx_.Midi.MidiProgramChange(
        static_cast<std::uint16_t>(ctx_.Manuals[station::kLowerManual].Channel),
        static_cast<std::uint16_t>(LInstr->currentIndex()));
}

void Instruments::SUBankChange() {
    FillInstrumentList(station::kUpperManual);
}

void Instruments::SLBankChange() {
    // The lower list is rebuilt only on a system with the card's own MIDI device.
    if (ctx_.Midi.DefaultMidiDevice != -1)
        FillInstrumentList(station::kLowerManual);
    else
        SendBankAndProgram(station::kLowerManual);
}

void Instruments::SelectSynChange() {
    const int emulation = SelectSyn->currentIndex();
    if (emulation < 0)
        return;
    // The device is closed while the card changes banks: the refresh sends nothing to it.
    station::DeviceClosed closed(ctx_.Midi);
    platform::WaitCursor wait;
    ctx_.Manager.AweSetEmulation(static_cast<std::uint16_t>(emulation));
    ctx_.SbwinIni->WriteInteger(sbwin::kAwe32, sbwin::kSynthesizer, emulation);
    // Read after the emulation is set, so that the gauge shows the memory as the switch left it.
    ctx_.Manager.AweGetDramInfo(ctx_.DramTotal, ctx_.DramFree);
    if (ctx_.ShowMemoryGauge)
        ctx_.ShowMemoryGauge();
    RefreshInstruments();
}

} // namespace keyboard
