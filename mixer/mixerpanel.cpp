/*
 * Builds the mixer controls and keeps them, the card and the preset list in step. The sliders are
 * the centre: recalling a preset, refreshing from the chip or starting the equalizer sets slider
 * values, and the handlers of those that move write to the card and the labels. The gain has no
 * slider, so its factor is held in gain_ and written separately. Between loading and saving, the
 * presets live only in the combo box entries, the name as text and the values as item data.
 * LoadMixerPresets must run before SaveMixerPresets, which would otherwise write an empty list
 * over the file.
 */
#include "mixer/mixerpanel.h"

#include "access/mixerchip.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "platform/program/settingsdir.h"
#include "station/context.h"
#include "station/frmname.h"
#include "station/messagedlgnocapture.h"
#include "station/midieq.h"
#include "station/sysexfile.h"
#include "sysex/configmessage.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>

namespace mixer {

namespace {

constexpr const char* kDialogCaption = "Save mixer settings";
constexpr const char* kNewName = "newname";
constexpr const char* kOverwrite = "This name already exists. Overwrite existing data?";
constexpr const char* kNameExists = "This name already exists. ";
// Starts with a space because DeleteClick puts the quoted preset name directly in front of it.
constexpr const char* kWillBeLost = " settings will be lost. Are you sure ?";
constexpr const char* kSysexTitle = "Save SysEx for mixer settings";

// Where a thumb double-click puts the slider.
constexpr int kToneRest = 8;
constexpr int kEqualizerRest = 6;

constexpr int kSliderLength_px = 100;
constexpr int kSliderThickness_px = 20;

// The range is set before the value, so the value is meant for the final range. No handler is
// attached yet, so setting it here does not reach the card.
controls::TNewSlider* MakeSlider(QWidget* parent, int maximum, int value,
                                 controls::TSliderOrientation orientation) {
    auto* slider = new controls::TNewSlider(parent);
    slider->SetTrackWidth(4);
    slider->SetThumbColor(parent->palette().color(QPalette::Button));
    slider->SetThumbisRounded(false);
    slider->SetMinimum(0);
    slider->SetMaximum(maximum);
    slider->SetValue(value);
    slider->SetOrientation(orientation);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 16);
    return label;
}

// A vertical slider with its caption above and its value label below.
QLabel* PlaceVertical(controls::TNewSlider* slider, const QString& caption, int x, int y) {
    // The labels get the slider's own parent, so the coordinates passed in mean the same for the
    // three widgets.
    QWidget* parent = slider->parentWidget();
    MakeLabel(parent, caption, x - 10, y - 16, kSliderThickness_px + 20)
        ->setAlignment(Qt::AlignHCenter);
    slider->setGeometry(x, y, kSliderThickness_px, kSliderLength_px);
    // Both labels are centred on the slider: at x = 52 the slider's middle is 62, the caption
    // spans 42 to 82 and this label 48 to 76. The 102 is the slider length plus a gap of 2 pixels.
    QLabel* value = MakeLabel(parent, QString::number(slider->Value()), x - 4, y + 102,
                              kSliderThickness_px + 8);
    value->setAlignment(Qt::AlignHCenter);
    return value;
}

// A horizontal equalizer slider with its caption before it and its value label after it.
QLabel* PlaceHorizontal(controls::TNewSlider* slider, const QString& caption, int y) {
    QWidget* parent = slider->parentWidget();
    MakeLabel(parent, caption, 8, y, 40);
    // The caption ends at 48 where the slider starts; the slider ends at 148, which leaves 6
    // pixels before the value label.
    slider->setGeometry(48, y, kSliderLength_px, 16);
    return MakeLabel(parent, QString::number(slider->Value()), 154, y, 20);
}

// Narrows a slider value to the byte that presets and chip calls take. The panel's slider maxima
// are at most 31, so the mask drops nothing from a value in range.
std::uint8_t LowByte(const controls::TNewSlider* slider) {
    return static_cast<std::uint8_t>(slider->Value() & 0xFF);
}

} // namespace

// One table entry with the layout, the preset slot and the chip access of a level. The function
// pointers let the same loops build, refresh, recall and collect the five levels. A new level
// needs an entry here, a larger levels_ array and a place in kRefreshOrder.
struct MixerPanel::LevelRow {
    const char* caption;
    bool master_control; // in "Master controls", with a rough thumb
    bool frame;
    int maximum;
    int x;
    int y;
    const char* hint; // nullptr: none
    int rest;         // where a thumb double-click puts it; -1: it stays
    // The index into MixerObj::values, not a level itself.
    std::size_t preset_value;
    std::uint8_t (*get)(const awe::CardPorts& ports);
    void (*set)(const awe::CardPorts& ports, std::uint8_t level);
};

namespace {

// The five chip levels, in the order a recalled preset sets them.
constexpr std::array<MixerPanel::LevelRow, 5> kLevelRows{{
    {"Vol", true, true, 31, 10, 32, nullptr, -1, kMasterVolume, &awe::MixerGetMaster,
     &awe::MixerSetMaster},
    {"Treble", true, false, 15, 52, 32, nullptr, kToneRest, kMasterTreble, &awe::MixerGetTreble,
     &awe::MixerSetTreble},
    {"Bass", true, false, 15, 94, 32, nullptr, kToneRest, kMasterBass, &awe::MixerGetBass,
     &awe::MixerSetBass},
    {".WAV", false, true, 31, 186, 50, ".WAV volume", -1, kVoiceVolume, &awe::MixerGetVoice,
     &awe::MixerSetVoice},
    {"MIDI", false, true, 31, 234, 50, nullptr, -1, kMidiVolume, &awe::MixerGetMidi,
     &awe::MixerSetMidi},
}};
// A refresh reads the volumes first, then the tone.
constexpr std::array<std::size_t, 5> kRefreshOrder{0, 3, 4, 1, 2};

} // namespace

// The order matters: controls are created with their values first, then the menu is spread over
// them, and the value handlers are attached last. The widgets are children of the page or of the
// groups, so Qt deletes them with their parent.
MixerPanel::MixerPanel(station::AppContext& ctx, QWidget* awe32_page)
    : QObject(awe32_page), ctx_(ctx) {
    GroupBox1 = new QGroupBox(QStringLiteral("Mixer"), awe32_page);
    GroupBox1->setGeometry(190, 4, 280, 246);
    GroupBox2 = new QGroupBox(QStringLiteral("Master controls"), GroupBox1);
    GroupBox2->setGeometry(6, 18, 156, 156);

    for (std::size_t i = 0; i < kLevelRows.size(); ++i) {
        const LevelRow& row = kLevelRows[i];
        auto* slider = MakeSlider(row.master_control ? GroupBox2 : GroupBox1, row.maximum, 0,
                                  controls::slVertical);
        if (row.master_control)
            slider->SetThumbStyle(controls::tsRough);
        if (!row.frame)
            slider->SetHasFrame(false);
        if (row.hint)
            slider->setToolTip(QString::fromLatin1(row.hint));
        // Keeps a pointer into the constant table, which outlives the panel. The value label is
        // made from the slider's value, so it starts at 0.
        levels_[i] = {&row, slider,
                      PlaceVertical(slider, QString::fromLatin1(row.caption), row.x, row.y)};
    }
    // These named members are second pointers to the same widgets. The fixed indexes follow the
    // row order of kLevelRows and must change with it.
    SldMaster = levels_[0].slider;
    LMaster = levels_[0].value;
    sldTreble = levels_[1].slider;
    LTreble = levels_[1].value;
    sldBass = levels_[2].slider;
    LBass = levels_[2].value;
    sldDAC = levels_[3].slider;
    LDac = levels_[3].value;
    SldMidi = levels_[4].slider;
    LMidi = levels_[4].value;
    MakeLabel(GroupBox2, QStringLiteral("Gain"), 122, 58, 32);
    // Shows "x8", from the initial value of gain_.
    LGain = MakeLabel(GroupBox2, QStringLiteral("x%1").arg(gain_), 124, 76, 24);
    SGain = new controls::TSpinBtn(GroupBox2);
    SGain->setGeometry(126, 94, 14, 26);

    MakeLabel(GroupBox1, QStringLiteral("MIDI Digital  EQ"), 8, 180, 140);
    STreble = MakeSlider(GroupBox1, 11, 8, controls::slHoriz);
    LDTreble = PlaceHorizontal(STreble, QStringLiteral("Treble"), 198);
    SBass = MakeSlider(GroupBox1, 11, 5, controls::slHoriz);
    LDBass = PlaceHorizontal(SBass, QStringLiteral("Bass"), 220);

    LSaved = MakeLabel(GroupBox1, QStringLiteral("Saved:"), 182, 180, 60);
    cmbMixer = new QComboBox(GroupBox1);
    cmbMixer->setGeometry(182, 198, 92, 22);
    cmbMixer->setToolTip(QStringLiteral("right-click for menu"));
    cmbMixer->setFocusPolicy(Qt::ClickFocus);

    MixerMenu = new QMenu(GroupBox1);
    SaveNew = MixerMenu->addAction(QStringLiteral("Save new item with this values"));
    Rename = MixerMenu->addAction(QStringLiteral("Rename item"));
    Sysex = MixerMenu->addAction(QStringLiteral("Save  this values to SysEx"));
    MixerMenu->addSeparator();
    Delete = MixerMenu->addAction(QStringLiteral("Delete item"));
    MixerMenu->addSeparator();
    Close = MixerMenu->addAction(QStringLiteral("Close"));
    // The whole group shares the menu: a right click on any of its controls opens it (the
    // list would otherwise keep the click to itself).
    QList<QWidget*> menu_owners = GroupBox1->findChildren<QWidget*>();
    // The search is recursive and finds the menu too, as a child of the group; it must not open
    // itself on a right click. The group itself is not among the results and is added next.
    // Controls created after this search would not get the menu.
    menu_owners.removeAll(MixerMenu);
    menu_owners.append(GroupBox1);
    for (QWidget* owner : menu_owners) {
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the position in the clicked widget's coordinates, while popup expects
        // screen coordinates, hence the owner in the capture.
        QObject::connect(
            owner, &QWidget::customContextMenuRequested, this,
            [this, owner](const QPoint& at) { MixerMenu->popup(owner->mapToGlobal(at)); });
    }

    // Connected once the controls hold their form values: building the group writes nothing.
    for (const Level& level : levels_) {
        // The captured reference points at an element of the member array levels_, not at a loop
        // copy, so it stays valid as long as the panel exists.
        level.slider->OnValueChange = [this, &level](QObject*) { LevelValueChange(level); };
        if (const int rest = level.row->rest; rest >= 0)
            level.slider->OnThumbDblClick = [slider = level.slider, rest](QObject*) {
                // Moving the slider runs its value handler, which takes the rest value to the chip
                // and the label.
                slider->SetValue(rest);
            };
    }
    STreble->OnValueChange = [this](QObject*) { STrebleValueChange(); };
    STreble->OnThumbDblClick = [this](QObject*) { STrebleThumbDblClick(); };
    SBass->OnValueChange = [this](QObject*) { SBassValueChange(); };
    SBass->OnThumbDblClick = [this](QObject*) { SBassThumbDblClick(); };
    SGain->OnUpClick = [this](QObject*) { SGainUpClick(); };
    SGain->OnDownClick = [this](QObject*) { SGainDownClick(); };
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Code that
    // selects an entry therefore does not recall its preset.
    QObject::connect(cmbMixer, &QComboBox::activated, this, [this](int) { cmbMixerChange(); });
    QObject::connect(MixerMenu, &QMenu::aboutToShow, this, [this] { MixerMenuPopup(); });
    QObject::connect(SaveNew, &QAction::triggered, this, [this] { SaveNewClick(); });
    QObject::connect(Rename, &QAction::triggered, this, [this] { RenameClick(); });
    QObject::connect(Sysex, &QAction::triggered, this, [this] { SysexClick(); });
    QObject::connect(Delete, &QAction::triggered, this, [this] { DeleteClick(); });

    // Gives the context the sliders' starting values, 8 and 5, without applying them to the card.
    ctx_.EqTreble = STreble->Value();
    ctx_.EqBass = SBass->Value();
}

MixerPanel::~MixerPanel() = default;

// ---- presets in MIXER.DAT -----------------------------------------------------------------

void MixerPanel::LoadMixerPresets() {
    LoadedPresets loaded = ReadMixerFile(platform::SettingsFile(ctx_.ProgramDir, kMixerDat));
    // Remembered for SaveMixerPresets, which must not overwrite a file that could not be read.
    file_state_ = loaded.state;
    cmbMixer->clear();
    for (const NamedPreset& p : loaded.presets)
        cmbMixer->addItem(p.name, QVariant::fromValue(p.preset));
    // Adding to an empty combo box selects the first entry. Clearing the selection avoids showing
    // a preset that was not applied.
    cmbMixer->setCurrentIndex(-1);
}

void MixerPanel::SaveMixerPresets() {
    // A file that was there but could not be read still holds the user's presets.
    if (file_state_ == MixerFileState::Unreadable)
        return;
    std::vector<NamedPreset> presets;
    presets.reserve(static_cast<std::size_t>(cmbMixer->count()));
    for (int i = 0; i < cmbMixer->count(); ++i)
        presets.push_back({cmbMixer->itemText(i), cmbMixer->itemData(i).value<MixerObj>()});
    WriteMixerFile(platform::SettingsFile(ctx_.ProgramDir, kMixerDat), presets);
}

// ---- the panel and the chip ---------------------------------------------------------------

void MixerPanel::RefreshMixerPanel() {
    // Each slider that moves runs its handler, which writes the level back to both channels:
    // the panel keeps the chip's two channels alike.
    for (const std::size_t i : kRefreshOrder) {
        const Level& level = levels_[i];
        level.slider->SetValue(level.row->get(ctx_.Card));
        // Set here as well, because a slider that already stood at the chip's level does not run
        // its handler.
        level.value->setText(QString::number(level.slider->Value()));
    }
    // Only shown, not written back, unlike the levels above.
    ShowGain(awe::MixerGetGain(ctx_.Card));
}

// The handlers apply the equalizer only when a slider moves. From the starting 8 and 5, the
// arguments 6 and 5 move the treble, whose handler applies both; the arguments 8 and 5 move
// nothing, so the call has to be made directly.
void MixerPanel::SetStartEqualizer(int treble, int bass) {
    const int old_treble = STreble->Value();
    const int old_bass = SBass->Value();
    STreble->SetValue(treble);
    SBass->SetValue(bass);
    // The chip holds whatever the card last got; it must hold what the sliders show.
    if (STreble->Value() == old_treble && SBass->Value() == old_bass)
        ApplyEqualizer();
    LDBass->setText(QString::number(SBass->Value()));
    LDTreble->setText(QString::number(STreble->Value()));
}

// Fills the eight slots: five through the rows' preset_value, two from the equalizer sliders and
// one from the held gain factor.
MixerObj MixerPanel::PanelValues() const {
    MixerObj p;
    for (const Level& level : levels_)
        p.values[level.row->preset_value] = LowByte(level.slider);
    p.values[kEqTreble] = LowByte(STreble);
    p.values[kEqBass] = LowByte(SBass);
    p.values[kGainFactor] = GainFactor();
    return p;
}

void MixerPanel::ShowGain(std::uint8_t factor) {
    // The label only shows the factor, which the panel holds itself.
    gain_ = factor;
    LGain->setText(QStringLiteral("x%1").arg(factor));
}

// For changes that come from the panel or a preset. RefreshMixerPanel uses ShowGain alone, since
// there the factor has just been read from the chip.
void MixerPanel::SetGain(std::uint8_t factor) {
    ShowGain(factor);
    awe::MixerSetGain(ctx_.Card, factor);
}

void MixerPanel::LevelValueChange(const Level& level) {
    level.row->set(ctx_.Card, LowByte(level.slider));
    level.value->setText(QString::number(level.slider->Value()));
}

// The context must be updated first, as ApplyMidiEqualizer is given nothing else to take the
// values from. Both tones go along even when one slider moved.
void MixerPanel::ApplyEqualizer() {
    ctx_.EqTreble = STreble->Value();
    ctx_.EqBass = SBass->Value();
    station::ApplyMidiEqualizer(ctx_);
}

void MixerPanel::STrebleValueChange() {
    LDTreble->setText(QString::number(STreble->Value()));
    ApplyEqualizer();
}

void MixerPanel::STrebleThumbDblClick() {
    STreble->SetValue(kEqualizerRest);
}

void MixerPanel::SBassValueChange() {
    LDBass->setText(QString::number(SBass->Value()));
    ApplyEqualizer();
}

void MixerPanel::SBassThumbDblClick() {
    SBass->SetValue(kEqualizerRest);
}

// At the top of the range GainUp returns the same factor and nothing is written: 4 goes to 8, but
// 8 stays without a chip access.
void MixerPanel::SGainUpClick() {
    const std::uint8_t factor = GainFactor();
    if (factor != GainUp(factor))
        SetGain(GainUp(factor));
}

void MixerPanel::SGainDownClick() {
    const std::uint8_t factor = GainFactor();
    if (factor != GainDown(factor))
        SetGain(GainDown(factor));
}

// ---- the presets in the list --------------------------------------------------------------

void MixerPanel::cmbMixerChange() {
    const int index = cmbMixer->currentIndex();
    // Index -1 means no entry is selected, so there is no item data to recall.
    if (index < 0)
        return;
    const MixerObj p = cmbMixer->itemData(index).value<MixerObj>();
    // Each slider that changes writes its own level through its handler.
    for (const Level& level : levels_)
        level.slider->SetValue(p.values[level.row->preset_value]);
    // Each equalizer slider applies both tones when it moves, so for a moment the new treble works
    // with the old bass.
    STreble->SetValue(p.values[kEqTreble]);
    SBass->SetValue(p.values[kEqBass]);
    // Written even if the factor is the same, since there is no slider here to detect a change.
    SetGain(p.values[kGainFactor]);
}

void MixerPanel::MixerMenuPopup() {
    // Renaming and deleting work on the selected entry and need one. The save actions take the
    // panel's values and stay enabled without a selection.
    const bool selected = cmbMixer->currentIndex() >= 0;
    Rename->setEnabled(selected);
    Delete->setEnabled(selected);
}

// Case counts here, so "Rock" and "rock" are different presets. Returns the first match in list
// order, or -1.
int MixerPanel::FindExact(const QString& name) const {
    for (int i = 0; i < cmbMixer->count(); ++i)
        if (cmbMixer->itemText(i) == name)
            return i;
    return -1;
}

// Takes the first match in list order and leaves the selection alone if there is none. The sliders
// do not move, as selecting from code does not run cmbMixerChange.
void MixerPanel::SelectIgnoringCase(const QString& name) {
    for (int i = 0; i < cmbMixer->count(); ++i) {
        if (cmbMixer->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            cmbMixer->setCurrentIndex(i);
            return;
        }
    }
}

// Returns false, with entered untouched, when there is no dialog or AskName reports failure;
// callers then stop without changing the list. The name passed in is the suggestion.
bool MixerPanel::AskPresetName(const QString& name, QString& entered) {
    // The shared name dialog; without it there is no name to ask for.
    station::TfrmEfx* dialog = ctx_.frmEfx;
    if (dialog == nullptr)
        return false;
    // The label keeps whatever its last caller set.
    if (!station::AskName(ctx_, *dialog, QString::fromLatin1(kDialogCaption),
                          dialog->efxLabel->text(), name))
        return false;
    entered = dialog->efxName->text();
    return true;
}

// Suggests the selected preset's name, or "newname" without a selection, then asks before
// replacing an entry of exactly the entered name. Only the list changes here; the file is written
// by SaveMixerPresets.
void MixerPanel::SaveNewClick() {
    const int selected = cmbMixer->currentIndex();
    QString name;
    if (!AskPresetName(selected >= 0 ? cmbMixer->itemText(selected) : QString::fromLatin1(kNewName),
                       name))
        return;
    const int found = FindExact(name);
    if (found >= 0 &&
        station::MessageDlgNoCapture(ctx_, kOverwrite, platform::MsgType::Confirmation,
                                     platform::mbYes | platform::mbNo) != platform::MsgResult::Yes)
        return;
    const QVariant preset = QVariant::fromValue(PanelValues());
    // An overwritten preset keeps its name and place in the list; a new one goes to the end.
    if (found >= 0)
        cmbMixer->setItemData(found, preset);
    else
        cmbMixer->addItem(name, preset);
    SelectIgnoringCase(name);
}

void MixerPanel::RenameClick() {
    const int selected = cmbMixer->currentIndex();
    if (selected < 0)
        return;
    QString name;
    if (!AskPresetName(cmbMixer->itemText(selected), name))
        return;
    // A name already in the list is refused, with no offer to overwrite as in SaveNewClick. Since
    // case counts, changing "Rock" to "rock" passes unless "rock" exists too.
    if (FindExact(name) >= 0) {
        station::MessageDlgNoCapture(ctx_, kNameExists, platform::MsgType::Error, platform::mbOK);
        return;
    }
    // Only the text changes; the values stay attached to the entry as its item data.
    cmbMixer->setItemText(selected, name);
    SelectIgnoringCase(name);
}

void MixerPanel::DeleteClick() {
    const int selected = cmbMixer->currentIndex();
    if (selected < 0)
        return;
    // For a preset called Rock the question reads: "Rock" settings will be lost. Are you sure ?
    const std::string question =
        '"' + cmbMixer->itemText(selected).toStdString() + '"' + kWillBeLost;
    if (station::MessageDlgNoCapture(ctx_, question, platform::MsgType::Confirmation,
                                     platform::mbYes | platform::mbNo) != platform::MsgResult::Yes)
        return;
    cmbMixer->removeItem(selected);
    // As the system's own lists do, the deletion leaves no entry selected.
    cmbMixer->setCurrentIndex(-1);
}

void MixerPanel::SysexClick() {
    // Exports what the panel shows now, which may differ from the selected preset if a slider was
    // moved since.
    const MixerObj values = PanelValues();
    // Built before asking for a file, so no file dialog opens when there is no message to write.
    const std::optional<sysex::Bytes> message =
        sysex::BuildConfigMessage(sysex::kKindMixer, values.values);
    if (!message)
        return;
    // Like MIXER.DAT's, errors of the file are not reported.
    if (const auto path = station::AskSysexFile(ctx_, kSysexTitle))
        station::WriteSysexFile(*path, *message);
}

} // namespace mixer
