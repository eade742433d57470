/*
 * Builds and runs the page where reverb and chorus effects are picked, edited, tested, stored and
 * exchanged as files. Picking an entry copies a preset or a stored record into the custom block of
 * ctx_.Effects, applies it and shows it in the editors. Reverb edits then gather in rows_ and
 * chorus edits in the five fields; a test copies them into the block, while saving and exporting
 * take them directly. Custom entries follow the built-in ones in record order, so an entry's index
 * less kFirstCustomEntry is its record number. LoadCustomVariations has to run before
 * SelectVariations, which checks the remembered indexes against the filled lists.
 */
#include "effects/effectsmanager.h"

#include "access/effectsengine.h"
#include "controls/chklist.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "effects/effectfiles.h"
#include "platform/program/settingsdir.h"
#include "platform/qt/windowstext.h"
#include "platform/windows/userservices.h"
#include "station/frmname.h"
#include "station/messagedlgnocapture.h"
#include "station/midieq.h"
#include "station/sysexfile.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <variant>

namespace effects {

namespace {

// Parts a row's name from its value. RowName and RowValue both split at the first tab, so a
// parameter name must not contain one.
constexpr QChar kTab = u'\t';
// The mark the built-in types carry: 0xAE in the Windows character set.
constexpr char kBuiltInMark = '\xAE';

constexpr const char* kNotAnEffectsFile = "Not a valid effects file !";
// The chosen pattern only narrows what the dialog lists; ParseEffectFile tells the kind from the
// file's first bytes, whatever its extension.
constexpr const char* kImportFilter =
    "FXWorkShop Reverb|*.fxr|FXWorkShop Chorus|*.fxc|Cakewalk SysEx|*.syx";

// Zero-padded to four digits, so 0x1A3 becomes "01A3"; RowValue looks at no more than four
// characters after the tab.
QString Hex4(std::uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0')).toUpper();
}

QString KindName(VariationKind kind) {
    return kind == VariationKind::Reverb ? QStringLiteral("Reverb") : QStringLiteral("Chorus");
}

// The parent widget owns the button and deletes it with itself, so the pointers kept from here are
// never deleted by hand.
QPushButton* Button(QWidget* parent, const QString& text, const QRect& geometry,
                    const QString& hint = {}) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// Makes a hexadecimal editor for a 16-bit value when `digits` is 4, and for a full 32-bit value
// otherwise; the callers pass 4 or 8.
controls::TSpinEd* HexField(QWidget* parent, const QRect& geometry, int digits) {
    auto* field = new controls::TSpinEd(parent);
    field->setGeometry(geometry);
    field->SetHexNumber(true);
    field->SetMaxLength(static_cast<std::uint16_t>(digits));
    field->SetMinValue(0);
    // 0xFFFFFFFF as the field holds it: in hexadecimal the limits compare unsigned.
    field->SetMaxValue(digits == 4 ? 0xFFFF : -1);
    field->SetDispValue(0);
    return field;
}

// Keeps the bit pattern rather than the number: the unsigned step turns -1 into 0xFFFFFFFF, of
// which 0xFFFF remains.
std::uint16_t Low16(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

// For message texts only, as UTF-8. Names bound for the variation files go through ToWindowsText
// instead, because records hold them in the Windows character set.
std::string Native(const QString& text) {
    return text.toStdString();
}

} // namespace

QString ParameterRow(const QString& name, std::uint16_t value) {
    return name + kTab + Hex4(value);
}

// Reads back what ParameterRow wrote: "Level", a tab and "01A3" give 0x01A3. A row without a tab,
// or with something other than hexadecimal digits after it, counts as 0.
std::uint16_t RowValue(const QString& row) {
    const qsizetype tab = row.indexOf(kTab);
    if (tab < 0)
        return 0;
    bool ok = false;
    const uint value = row.mid(tab + 1, 4).toUInt(&ok, 16);
    return ok ? static_cast<std::uint16_t>(value) : 0;
}

// A row without a tab is all name.
QString RowName(const QString& row) {
    const qsizetype tab = row.indexOf(kTab);
    return tab < 0 ? row : row.left(tab);
}

// Makes the widgets and their connections and touches neither the card nor the variation files.
// The drop-down lists hold just the built-in types until LoadCustomVariations, and RList stays
// without rows until FillParameterRows.
EffectsManager::EffectsManager(station::AppContext& ctx, QWidget* page) : ctx_(ctx) {
    // --- Reverb ---
    GroupReverb = new QGroupBox(QStringLiteral("Reverb"), page);
    GroupReverb->setObjectName(QStringLiteral("GroupReverb"));
    GroupReverb->setGeometry(4, 2, 266, 260);

    CstReverb = new QComboBox(GroupReverb);
    CstReverb->setObjectName(QStringLiteral("CstReverb"));
    CstReverb->setGeometry(8, 18, 150, 22);
    for (const char* name : awe::kReverbTypeNames)
        CstReverb->addItem(platform::FromWindowsText(std::string(name) + kBuiltInMark));
    RTest = Button(GroupReverb, QStringLiteral("Test Reverb"), QRect(164, 18, 94, 22),
                   QStringLiteral("Test those values"));

    RList = new controls::TcheckList(GroupReverb);
    RList->setObjectName(QStringLiteral("RList"));
    RList->SetSelectedStyle(controls::psStandard);
    RList->SetTabStops(QStringLiteral("30"));
    RList->SetItemHeight(13);
    RList->SetColor(QColor(0xC0, 0xC0, 0xC0));
    RList->setGeometry(8, 44, 250, 122);

    Parameter = new QGroupBox(QStringLiteral("Parameter: "), GroupReverb);
    Parameter->setObjectName(QStringLiteral("Parameter"));
    Parameter->setGeometry(8, 168, 250, 52);
    ValueLabel = new QLabel(QStringLiteral("value:"), Parameter);
    ValueLabel->setGeometry(8, 22, 36, 18);
    SpinRVal = HexField(Parameter, QRect(46, 19, 72, 24), 4);
    SpinRVal->setObjectName(QStringLiteral("SpinRVal"));
    SlideRVal = new controls::TNewSlider(Parameter);
    SlideRVal->setObjectName(QStringLiteral("SlideRVal"));
    SlideRVal->setGeometry(126, 23, 111, 16);
    // The same top value as the four-digit field beside it, so each of the two editors can show
    // whatever the other holds.
    SlideRVal->SetMaximum(65535);
    SlideRVal->SetThumbBevel(5);

    BtnRSave = Button(GroupReverb, QStringLiteral("Save"), QRect(8, 228, 52, 24),
                      QStringLiteral("those parameters"));
    RRename = Button(GroupReverb, QStringLiteral("Rename"), QRect(64, 228, 58, 24));
    RDelete = Button(GroupReverb, QStringLiteral("Delete"), QRect(126, 228, 54, 24));
    RSysx = Button(GroupReverb, QStringLiteral("Save SysEx"), QRect(184, 228, 74, 24),
                   QStringLiteral("Save values as SysEx "));

    // --- Chorus ---
    GroupChorus = new QGroupBox(QStringLiteral("Chorus"), page);
    GroupChorus->setObjectName(QStringLiteral("GroupChorus"));
    GroupChorus->setGeometry(274, 30, 196, 232);

    cstChorus = new QComboBox(GroupChorus);
    cstChorus->setObjectName(QStringLiteral("cstChorus"));
    cstChorus->setGeometry(8, 18, 180, 22);
    for (const char* name : awe::kChorusTypeNames)
        cstChorus->addItem(platform::FromWindowsText(std::string(name) + kBuiltInMark));

    // The order is that of ChorusFields, three words and then two 32-bit values. The loop below
    // relies on it when it gives the first three fields 4 digits and the last two 8.
    const std::array<const char*, 5> captions{
        "Feedback level:", "Delay offset:", "LFO depth:", "LFO frequency:", "Delay offset2:"};
    std::array<controls::TSpinEd*, 5> fields{};
    for (int i = 0; i < 5; ++i) {
        // Lines stand 26 pixels apart: the fifth field starts at 44 + 104 = 148 and ends at 172,
        // just above the buttons at 176.
        const int y = 44 + 26 * i;
        ChParmLabels[i] = new QLabel(QString::fromLatin1(captions[i]), GroupChorus);
        ChParmLabels[i]->setGeometry(8, y + 4, 92, 18);
        fields[i] = HexField(GroupChorus, QRect(104, y, 84, 24), i < 3 ? 4 : 8);
        fields[i]->setObjectName(QStringLiteral("ChParm%1").arg(i + 1));
    }
    ChParm1 = fields[0];
    ChParm2 = fields[1];
    ChParm3 = fields[2];
    ChParm4 = fields[3];
    ChParm5 = fields[4];
    // The view keeps plain pointers to the fields, which belong to GroupChorus, so it must not be
    // used once that group is gone.
    chorus_view_ = ChorusView(fields);

    BTestChorus = Button(GroupChorus, QStringLiteral("Test Chorus"), QRect(8, 176, 88, 22),
                         QStringLiteral("Test those values"));
    CSysX = Button(GroupChorus, QStringLiteral("Save SysEx"), QRect(100, 176, 88, 22),
                   QStringLiteral("Save values as SysEx "));
    BitChSave = Button(GroupChorus, QStringLiteral("Save"), QRect(8, 202, 56, 24),
                       QStringLiteral("those parameters"));
    CRename = Button(GroupChorus, QStringLiteral("Rename"), QRect(68, 202, 62, 24));
    CDelete = Button(GroupChorus, QStringLiteral("Delete"), QRect(134, 202, 54, 24));

    // --- outside the groups, top right ---
    RImport = Button(page, QStringLiteral("Import"), QRect(330, 4, 100, 24),
                     QStringLiteral("Import  FXWorkshop or SysEx"));
    EfxReset = Button(page, QString(), QRect(440, 4, 28, 24), QStringLiteral("Reset efx engine !"));
    EfxReset->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));

    // A built-in type can be neither renamed nor deleted. CstReverbChange and cstChorusChange
    // switch these buttons on while a custom entry is selected.
    for (QPushButton* b : {RRename, RDelete, CRename, CDelete})
        b->setEnabled(false);

    // A drop-down list's change runs only when the user picks an entry.
    connect(CstReverb, &QComboBox::activated, this, [this](int) { CstReverbChange(); });
    connect(cstChorus, &QComboBox::activated, this, [this](int) { cstChorusChange(); });
    RList->OnClick = [this](QObject*) { RListChange(); };
    // The spin field and the slider mirror each other through their change handlers; SpinRValExit
    // and SlideRValEndSlide are the ones that write the value into the row.
    SpinRVal->OnValueChange = [this](QObject*) { SpinRValExit(); };
    SlideRVal->OnValueChange = [this](QObject*) { SlideRValValueChange(); };
    SlideRVal->OnEndSlide = [this](QObject*) { SlideRValEndSlide(); };
    connect(RTest, &QPushButton::clicked, this, [this] { RTestClick(); });
    connect(BTestChorus, &QPushButton::clicked, this, [this] { BTestChorusClick(); });
    connect(EfxReset, &QPushButton::clicked, this, [this] { EfxResetClick(); });
    connect(BtnRSave, &QPushButton::clicked, this, [this] { BtnRSaveClick(); });
    connect(BitChSave, &QPushButton::clicked, this, [this] { BitChSaveClick(); });
    connect(RRename, &QPushButton::clicked, this, [this] { RRenameClick(); });
    connect(CRename, &QPushButton::clicked, this, [this] { CRenameClick(); });
    connect(RDelete, &QPushButton::clicked, this, [this] { RDeleteClick(); });
    connect(CDelete, &QPushButton::clicked, this, [this] { CDeleteClick(); });
    connect(RImport, &QPushButton::clicked, this, [this] { RImportClick(); });
    connect(RSysx, &QPushButton::clicked, this, [this] { RSysxClick(); });
    connect(CSysX, &QPushButton::clicked, this, [this] { CSysXClick(); });
}

EffectsManager::~EffectsManager() = default;

VariationFile EffectsManager::File(VariationKind kind) const {
    // Found whatever the case of its name; a save writes to the file that was found.
    return VariationFile(platform::SettingsFile(ctx_.ProgramDir, VariationFileName(kind)), kind);
}

// Pairs a kind with its list, which lets saving, renaming, deleting and exporting share one body
// for both kinds.
QComboBox* EffectsManager::List(VariationKind kind) const {
    return kind == VariationKind::Reverb ? CstReverb : cstChorus;
}

// --- start-up ---

void EffectsManager::LoadCustomVariations() {
    // Record k has to become entry kFirstCustomEntry + k, so this runs once, on lists that hold
    // the built-in types alone. A second call would append every name again and break that match.
    for (const VariationKind kind : {VariationKind::Reverb, VariationKind::Chorus})
        for (const std::string& name : File(kind).Names())
            List(kind)->addItem(platform::FromWindowsText(name));
}

// Shows the remembered selections. An index outside its list, such as -1, or 12 in a list of 12
// entries, becomes 0, and the correction is written back to ctx_. Setting an index in code does
// not emit `activated`, so nothing is applied until ApplySelections.
void EffectsManager::SelectVariations() {
    const auto select = [](QComboBox* list, int& index) {
        if (index < 0 || index >= list->count())
            index = 0;
        list->setCurrentIndex(index);
    };
    select(CstReverb, ctx_.ReverbVariation);
    select(cstChorus, ctx_.ChorusVariation);
}

// Builds the rows anew from the current custom block. The items are added empty because DrawRow
// writes only into items that RList already has; DrawRows then fills them in.
void EffectsManager::FillParameterRows() {
    RList->clear();
    for (int r = 0; r < kReverbRows; ++r) {
        // A section with fewer names leaves the remaining rows named by number.
        row_names_[r] = r < static_cast<int>(ctx_.ReverbParameterNames.size())
                            ? platform::FromWindowsText(ctx_.ReverbParameterNames[r])
                            : QStringLiteral("Parameter %1").arg(r + 1);
        RList->addItem(QString());
    }
    // A copy: edits change rows_ alone, and the block keeps its values until a test, a selection
    // or a SysEx import replaces them.
    rows_ = ctx_.Effects.CustomReverb;
    DrawRows();
    current_row_ = 0;
    RList->SetItemIndex(0);
}

// A row that RList does not have is skipped, so drawing before FillParameterRows does nothing.
void EffectsManager::DrawRow(int row) {
    if (row >= 0 && row < RList->count())
        RList->item(row)->setText(ParameterRow(row_names_[row], rows_.words[row]));
}

void EffectsManager::DrawRows() {
    for (int r = 0; r < kReverbRows; ++r)
        DrawRow(r);
}

// Runs the handlers that a pick by the user would run, which brings the block, the card and the
// editors in line with the selections set in code.
void EffectsManager::ApplySelections() {
    cstChorusChange();
    CstReverbChange();
}

// --- the variation files ---

std::optional<ReverbVariation> EffectsManager::ReadCustomReverb(int k) const {
    // `k` counts the stored records from 0. A record that is absent and one that cannot be decoded
    // both come back empty, and the caller then copies nothing.
    const auto record = File(VariationKind::Reverb).Read(k);
    return record ? DecodeReverb(*record) : std::nullopt;
}

std::optional<ChorusVariation> EffectsManager::ReadCustomChorus(int k) const {
    const auto record = File(VariationKind::Chorus).Read(k);
    return record ? DecodeChorus(*record) : std::nullopt;
}

// Stores the values now in the editors under a name the user types. A name already in the file
// overwrites its record after a question; a new one is appended. Cancelling either dialog changes
// nothing.
void EffectsManager::SaveCustomVariation(VariationKind kind) {
    if (!ctx_.frmEfx)
        return;
    QComboBox* list = List(kind);
    const int selected = list->currentIndex();
    // A selected custom entry offers its own name, so accepting it unchanged leads to the
    // overwrite question. A built-in type offers a neutral name instead.
    const QString initial = selected >= kFirstCustomEntry
                                ? list->itemText(selected)
                                : (kind == VariationKind::Reverb ? QStringLiteral("newreverb")
                                                                 : QStringLiteral("newchorus"));
    if (!AskName(ctx_, *ctx_.frmEfx, QStringLiteral("Save custom effect"),
                 KindName(kind) + QStringLiteral(" name:"), initial))
        return;
    const std::string typed = platform::ToWindowsText(ctx_.frmEfx->efxName->text());
    const VariationFile file = File(kind);
    const std::optional<int> existing = file.Find(typed);
    if (existing) {
        const std::string question =
            "This " + Native(KindName(kind)) + " name already exists. Overwrite?";
        if (station::MessageDlgNoCapture(ctx_, question, platform::MsgType::Confirmation,
                                         platform::mbYes | platform::mbNo) !=
            platform::MsgResult::Yes)
            return;
    }
    // The limit counts bytes of the Windows text, not characters of the QString, so the cut comes
    // after the conversion.
    const std::string name = typed.substr(0, std::min(typed.size(), kNameBytes));
    RecordBytes record;
    if (kind == VariationKind::Reverb) {
        ReverbVariation v{name, {}};
        // The rows as edited are stored, not the block in ctx_.Effects, so changes that were never
        // tested are saved as well.
        v.parameters = rows_;
        record = EncodeReverb(v);
    } else {
        const ChorusFields fields = chorus_view_.Values();
        record = EncodeChorus(ChorusVariation{name, fields.words, fields.dwords});
    }
    // Numbers start at 0, so the count is the first free position: with three records held, a new
    // one becomes record 3. It is taken before the write, which may change the count.
    const int position = existing ? *existing : file.Count();
    // A write that fails is not reported; the list names the variation all the same.
    file.Write(position, record);
    int entry = kFirstCustomEntry + position;
    // An overwritten variation keeps its entry. A new one gets an item at the end of the list,
    // just as its record goes to the end of the file.
    if (!existing) {
        list->addItem(platform::FromWindowsText(name));
        entry = list->count() - 1;
    }
    // Selected without the selection's handling: chip, editors and buttons stay as they are.
    list->setCurrentIndex(entry);
    (kind == VariationKind::Reverb ? ctx_.ReverbVariation : ctx_.ChorusVariation) = entry;
}

// Gives the selected custom variation a new name in its record and in the list. Its position stays
// the same in both, so entries and records go on matching.
void EffectsManager::RenameVariation(VariationKind kind) {
    QComboBox* list = List(kind);
    const int selected = list->currentIndex();
    if (!ctx_.frmEfx || selected < kFirstCustomEntry)
        return;
    const VariationFile file = File(kind);
    const int k = selected - kFirstCustomEntry;
    const std::optional<RecordBytes> record = file.Read(k);
    // The record's own name is offered first; the list's text serves when the record cannot be
    // read.
    const QString current =
        record ? platform::FromWindowsText(RecordName(*record)) : list->itemText(selected);
    if (!AskName(ctx_, *ctx_.frmEfx, QStringLiteral("Rename custom effect"),
                 KindName(kind) + QStringLiteral(" new name:"), current))
        return;
    const std::string typed = platform::ToWindowsText(ctx_.frmEfx->efxName->text());
    const std::string name = typed.substr(0, std::min(typed.size(), kNameBytes));
    // Only the name changes; a record the file does not hold is not written.
    if (record) {
        // The record is decoded, given the name and encoded again, which carries its parameters
        // over from the file and leaves edits on the page out of it. A record that does not decode
        // is not written.
        if (kind == VariationKind::Reverb) {
            if (auto v = DecodeReverb(*record)) {
                v->name = name;
                file.Write(k, EncodeReverb(*v));
            }
        } else if (auto v = DecodeChorus(*record)) {
            v->name = name;
            file.Write(k, EncodeChorus(*v));
        }
    }
    list->setItemText(selected, platform::FromWindowsText(name));
    list->setCurrentIndex(selected);
}

// Removes the selected custom variation from the file and the list after a question, then selects
// and applies the entry before it.
void EffectsManager::DeleteVariation(VariationKind kind) {
    QComboBox* list = List(kind);
    const int selected = list->currentIndex();
    if (selected < kFirstCustomEntry)
        return;
    const std::string question =
        "\"" + Native(list->itemText(selected)) + "\"  will be lost. Are you sure ?";
    if (station::MessageDlgNoCapture(ctx_, question, platform::MsgType::Confirmation,
                                     platform::mbYes | platform::mbNo) != platform::MsgResult::Yes)
        return;
    const VariationFile file = File(kind);
    const int k = selected - kFirstCustomEntry;
    // Noted before the deletion, because the check below needs to know both whether the record was
    // there and whether it still is.
    const bool held = k < file.Count();
    bool done = false;
    // The last custom variation leaves no record behind, so the file is cleared as a whole instead
    // of having one record taken out.
    if (selected == kFirstCustomEntry && list->count() == kFirstCustomEntry + 1)
        done = file.Clear();
    else
        done = file.Delete(k, platform::SettingsFile(ctx_.ProgramDir, "Temp.tmp"));
    // A record the file still holds stays in the list too, so that entries and records keep
    // matching.
    if (!done && held && k < file.Count())
        return;
    // The selection moves off the entry before it is removed. Later entries then move up by one,
    // as their records did: with record 2 deleted, the former record 3 is record 2 in both places.
    // The entry before the first custom one is a built-in type, for which the handler below
    // switches Rename and Delete off.
    list->setCurrentIndex(selected - 1);
    list->removeItem(selected);
    if (kind == VariationKind::Reverb)
        CstReverbChange();
    else
        cstChorusChange();
}

// --- selections ---

void EffectsManager::CstReverbChange() {
    // The order matters from here on: the block is filled first, then copied to rows_ and drawn,
    // and then applied, so that card and page show the same values.
    const int i = CstReverb->currentIndex();
    ctx_.ReverbVariation = i;
    const bool custom = i >= kFirstCustomEntry;
    awe::EffectsEngine& effects = ctx_.Effects;
    if (custom) {
        // A record the file no longer holds leaves the block as it was.
        if (const auto v = ReadCustomReverb(i - kFirstCustomEntry))
            effects.CustomReverb = v->parameters;
    } else {
        effects.CopyReverbPreset(i);
    }
    RRename->setEnabled(custom);
    RDelete->setEnabled(custom);
    // Replaces whatever was edited on the page; edits neither saved nor exported are gone after a
    // new selection.
    rows_ = effects.CustomReverb;
    DrawRows();
    effects.ApplyCustomReverb();
    current_row_ = 0;
    RList->SetItemIndex(0);
    // Loads row 0 into the spin field and the slider, which would otherwise go on showing a value
    // of the former selection.
    RListChange();
}

void EffectsManager::cstChorusChange() {
    const int i = cstChorus->currentIndex();
    ctx_.ChorusVariation = i;
    const bool custom = i >= kFirstCustomEntry;
    awe::EffectsEngine& effects = ctx_.Effects;
    if (custom) {
        // The last two 32-bit words are not stored: they keep the values of type 0.
        effects.CopyChorusPreset(0);
        // With no readable record the block stays a full copy of type 0, unlike the reverb block,
        // which keeps its former values.
        if (const auto v = ReadCustomChorus(i - kFirstCustomEntry)) {
            effects.CustomChorus.words = v->words;
            effects.CustomChorus.dwords[0] = v->dwords[0];
            effects.CustomChorus.dwords[1] = v->dwords[1];
        }
    } else {
        effects.CopyChorusPreset(i);
    }
    CRename->setEnabled(custom);
    CDelete->setEnabled(custom);
    effects.ApplyCustomChorus();
    ShowChorusBlock();
}

// Shows the first two of the block's four 32-bit words; the other two have no field on the page.
void EffectsManager::ShowChorusBlock() {
    const awe::ChorusParameterBlock& chorus = ctx_.Effects.CustomChorus;
    chorus_view_.Show({chorus.words, {chorus.dwords[0], chorus.dwords[1]}});
}

// --- the parameter rows and their editors ---

void EffectsManager::SetRowValue(int row, std::uint16_t value) {
    // Two separate limits: kReverbRows guards rows_, and the item count guards a list that is not
    // filled yet.
    if (row < 0 || row >= kReverbRows || row >= RList->count())
        return;
    rows_.words[row] = value;
    DrawRow(row);
    RList->SetItemIndex(row);
}

// Makes the selected row the one being edited and loads it into the editors. With no valid row
// selected, the former row stays current.
void EffectsManager::RListChange() {
    const int row = RList->ItemIndex();
    if (row < 0 || row >= kReverbRows)
        return;
    current_row_ = row;
    Parameter->setTitle(QStringLiteral("Parameter: ") + row_names_[row]);
    const std::uint16_t value = rows_.words[row];
    // Loading a row's value into the editors never writes it back into the row.
    loading_row_ = true;
    // If this runs SpinRValExit, that handler brings the slider along but stops at loading_row_
    // before it writes a row. Without the flag, loading would count as an edit.
    SpinRVal->SetValue(value);
    SlideRVal->SetValue(value);
    loading_row_ = false;
}

// Brings the slider to the field's value, then writes the row. The comparison here and the one in
// SlideRValValueChange end the exchange as soon as both editors agree; without them the two
// handlers could call each other on and on.
void EffectsManager::SpinRValExit() {
    if (SlideRVal->Value() != SpinRVal->Value())
        SlideRVal->SetValue(SpinRVal->Value());
    // While the slider is being dragged the row waits, and SlideRValEndSlide writes it once at the
    // end.
    if (loading_row_ || SlideRVal->Sliding())
        return;
    SetRowValue(current_row_, Low16(SpinRVal->Value()));
}

// The slider does not write the row itself. It passes its value to the spin field, whose handler
// writes it unless a drag or a load is going on.
void EffectsManager::SlideRValValueChange() {
    if (SpinRVal->Value() != SlideRVal->Value())
        SpinRVal->SetValue(SlideRVal->Value());
}

// Writes the value the drag ended on; the spin field has followed the slider all along and holds
// the same number.
void EffectsManager::SlideRValEndSlide() {
    SetRowValue(current_row_, Low16(SpinRVal->Value()));
}

// --- tests and reset ---

void EffectsManager::CaptureOn() {
    ctx_.CaptureKeys = true;
    // The callback is optional: nothing here sets it, so it is tested before the call.
    if (CheckCaptureBox)
        CheckCaptureBox();
}

void EffectsManager::RTestClick() {
    // This is where edited rows enter the block; until then the card plays the values applied
    // before.
    ctx_.Effects.CustomReverb = rows_;
    ctx_.Effects.ApplyCustomReverb();
    CaptureOn();
}

// Takes the five fields into the block and applies it. The last two 32-bit words are left as the
// latest selection or import set them, since the page has no fields for them.
void EffectsManager::BTestChorusClick() {
    const ChorusFields fields = chorus_view_.Values();
    awe::ChorusParameterBlock& chorus = ctx_.Effects.CustomChorus;
    chorus.words = fields.words;
    chorus.dwords[0] = fields.dwords[0];
    chorus.dwords[1] = fields.dwords[1];
    ctx_.Effects.ApplyCustomChorus();
    CaptureOn();
}

void EffectsManager::EfxResetClick() {
    ctx_.Effects.ResetEffectsEngine();
    // Comes after the reset, so that the equalizer setting is what the engine is left with.
    station::ApplyMidiEqualizer(ctx_);
}

// --- import and export ---

void EffectsManager::ShowReverbWords(const std::array<std::uint16_t, kReverbRows>& words) {
    // Changes the page alone. The block is not touched here, so imported values are heard only
    // after Test Reverb.
    rows_.words = words;
    DrawRows();
    current_row_ = 0;
    RList->SetItemIndex(0);
    RListChange();
}

void EffectsManager::RImportClick() {
    // Lives until the function returns, and so covers the file dialog as well as the error message
    // at the end.
    station::CaptureSuspended suspended(ctx_);
    platform::FileDialogRequest request;
    request.title = "Import other type of file";
    request.filter = kImportFilter;
    const std::optional<std::string> path = platform::User().OpenFileDialog(request);
    if (!path)
        return;
    std::vector<std::uint8_t> bytes;
    // Stays 0, with `bytes` empty, when the file cannot be opened; the parser then finds no tag
    // and the user gets the same message as for a foreign file.
    std::size_t file_size = 0;
    std::ifstream in(*path, std::ios::binary);
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0);
        // Leaves out an empty file and also the -1 that tellg gives on failure, which would become
        // a huge size once converted to unsigned.
        if (size > 0) {
            file_size = static_cast<std::size_t>(size);
            // Bounds the memory and the reading however large the chosen file is. The true size
            // goes to the parser separately, which tells it whether the file goes on past these
            // bytes.
            bytes.resize(std::min(file_size, kEffectHeadBytes));
            // A read that comes up short drops everything, so values are never taken from a partly
            // filled buffer.
            if (!in.read(reinterpret_cast<char*>(bytes.data()),
                         static_cast<std::streamsize>(bytes.size())))
                bytes.clear();
        }
    }
    const EffectImport imported = ParseEffectFile(bytes, file_size);
    if (const auto* reverb = std::get_if<ReverbImport>(&imported)) {
        // SysEx values also become the custom block, yet nothing is applied to the card here.
        // Values from a .fxr file go to the rows only.
        if (reverb->from_sysex)
            ctx_.Effects.CustomReverb.words = reverb->words;
        ShowReverbWords(reverb->words);
        RTest->setFocus();
    } else if (const auto* chorus = std::get_if<ChorusImport>(&imported)) {
        if (chorus->from_sysex) {
            ctx_.Effects.CustomChorus.words = chorus->words;
            // A message carries two 32-bit values. The other two get 0x8000 and 0, the same values
            // the QUINTARO driver sets for a chorus message.
            ctx_.Effects.CustomChorus.dwords = {chorus->dwords[0], chorus->dwords[1], 0x8000, 0};
            ShowChorusBlock();
        } else {
            // A .fxc import fills the fields only; the block keeps its values until Test Chorus.
            chorus_view_.Show({chorus->words, chorus->dwords});
        }
        // With the focus on the test button, the space bar tries the imported values at once.
        BTestChorus->setFocus();
    } else {
        platform::ShowMessage(platform::MsgType::Error, kNotAnEffectsFile, platform::mbOK);
    }
}

// Writes the values on the page, tested or not, as a configuration message. The suggested file
// name comes from the selected entry: "newreverb" gives "newrever.syx".
void EffectsManager::ExportSysex(VariationKind kind) {
    const std::optional<std::string> path = station::AskSysexFile(
        ctx_,
        kind == VariationKind::Reverb ? "Save a reverb sysex file" : "Save a chorus sysex file",
        SuggestedSyxName(platform::ToWindowsText(List(kind)->currentText())));
    if (!path)
        return;
    // Read for both kinds, though only a chorus export uses them; a reverb export takes rows_.
    const ChorusFields fields = chorus_view_.Values();
    const sysex::Bytes message = kind == VariationKind::Reverb
                                     ? ReverbSysex(rows_.words)
                                     : ChorusSysex(fields.words, fields.dwords);
    // Errors of the export are not reported.
    station::WriteSysexFile(*path, message);
}

void EffectsManager::RSysxClick() {
    ExportSysex(VariationKind::Reverb);
}

void EffectsManager::CSysXClick() {
    ExportSysex(VariationKind::Chorus);
}

} // namespace effects
