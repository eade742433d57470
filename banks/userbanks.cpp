/*
 * Connects the controls of the user bank group to the card's manager and the two INI files. The
 * constructor builds the widgets and routes their events to the methods, which take the bank from
 * SpinBank and the file from SelectedPath, and do nothing when a file is needed but none is
 * selected. Loading and clearing go through ctx_.Manager, whose last result decides whether
 * SBWIN.INI and the file label change. ctx_ carries the shared state: the current bank, the memory
 * sizes and the hooks through which other code refreshes this group.
 */
#include "banks/userbanks.h"

#include "access/awemanager.h"
#include "banks/bankloadreason.h"
#include "banks/frmsbku.h"
#include "controls/drggauge.h"
#include "controls/newspin.h"
#include "platform/qt/directorylistbox.h"
#include "platform/qt/drivecombobox.h"
#include "platform/qt/filelistbox.h"
#include "platform/qt/runandwait.h"
#include "platform/qt/windowstext.h"
#include "platform/windows/programstart.h"
#include "platform/windows/userservices.h"
#include "platform/windows/waitcursor.h"
#include "station/context.h"
#include "station/messagedlgnocapture.h"
#include "station/settings.h"
#include "station/sysexfile.h"
#include "sysex/configmessage.h"
#include "sysex/sbwinini.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

namespace banks {

namespace {

constexpr const char* kInstrumentsDefined = " instruments defined";
constexpr const char* kErrorWritingSysEx = "Error writing SysEx file !";
constexpr const char* kPathNotAscii =
    "Cannot save SysEx: the path holds characters a SysEx message cannot carry !";

// Names from the manager and paths in messages are bytes of the Windows character set.
QString FromBytes(const std::string& bytes) {
    return platform::FromWindowsText(bytes);
}

void ShowError(const std::string& text) {
    platform::ShowMessage(platform::MsgType::Error, text);
}

std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Serves for display and for comparing extensions without regard to case: "/sf/Piano.sf2" gives
// "PIANO.SF2", and ".sf2" gives ".SF2".
std::string UpperFileName(const std::string& path) {
    std::string name = FileNamePart(path);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// An empty folder gives the bare name, not a path from the root.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// The body is the bank number in one byte followed by the bytes of the path. The message names the
// file only; none of the bank's contents are in it.
std::optional<std::vector<std::uint8_t>> UserBankSysEx(int bank, const std::string& path) {
    std::vector<std::uint8_t> body;
    body.push_back(static_cast<std::uint8_t>(bank));
    for (char c : path) {
        // Tested before each byte is added, with the bank's byte already counted, so the path gets
        // at most kMaxBodyBytes - 1 bytes. Characters beyond the cut never reach
        // BuildConfigMessage and cannot make it refuse.
        if (body.size() == sysex::kMaxBodyBytes)
            break; // the message is cut to 255 bytes in all
        body.push_back(static_cast<std::uint8_t>(c));
    }
    return sysex::BuildConfigMessage(sysex::kKindUserBank, body);
}

UserBanks::UserBanks(station::AppContext& ctx, QWidget* page) : QObject(page), ctx_(ctx) {
    // Left of the mixer group, under the emulation list; the gauge below the group.
    GroupBox3 = new QGroupBox(QStringLiteral("User banks"), page);
    GroupBox3->setGeometry(4, 50, 178, 190);
    QWidget* g = GroupBox3;

    LBank = new QLabel(QStringLiteral("Bank"), g);
    LBank->setGeometry(6, 20, 32, 16);
    SpinBank = new controls::TSpinEd(g);
    SpinBank->setGeometry(38, 16, 44, 22);
    // Banks up to 127 fit in seven bits, as a data byte of a SysEx message must.
    SpinBank->SetMinValue(1);
    SpinBank->SetMaxValue(127);
    SpinBank->SetDispValue(1);
    BSBKClear = new QPushButton(QStringLiteral("Clear"), g);
    BSBKClear->setGeometry(124, 16, 48, 22);
    // Without focus, a click on the button leaves the keyboard with the control that had it.
    BSBKClear->setFocusPolicy(Qt::NoFocus);
    LSBKFile = new QLabel(g);
    LSBKFile->setGeometry(6, 39, 166, 15);

    LDescription = new QLabel(QStringLiteral("Description:"), g);
    LDescription->setGeometry(6, 53, 74, 15);
    LSBKdescr = new QLabel(g);
    LSBKdescr->setGeometry(84, 53, 88, 15);
    LNrInstr = new QLabel(g);
    LNrInstr->setGeometry(6, 67, 166, 15);

    SbkDrive = new platform::TDriveComboBox(g);
    SbkDrive->setGeometry(6, 84, 76, 22);
    SBKDirBox = new platform::TDirectoryListBox(g);
    SBKDirBox->setGeometry(6, 108, 76, 76);
    SBKFileBox = new platform::TFileListBox(g);
    SBKFileBox->setGeometry(86, 84, 86, 76);
    // SoundFonts are .SBK or .SF2 files; the card's manager reads both.
    SBKFileBox->SetMask(QStringLiteral("*.SBK;*.SF2"));
    SBKFileBox->setToolTip(QStringLiteral("Double-click to load, right-click for menu"));
    // Links the boxes in a chain, drive to folder to files; StartBrowser therefore sets only the
    // first two.
    SbkDrive->SetDirList(SBKDirBox);
    SBKDirBox->SetFileList(SBKFileBox);
    SBKSysEx = new QPushButton(QStringLiteral("Save SysEx"), g);
    SBKSysEx->setGeometry(86, 162, 86, 22);
    SBKSysEx->setFocusPolicy(Qt::NoFocus);
    SBKSysEx->setToolTip(QStringLiteral("for loading current bank"));

    LRamFree = new QLabel(QStringLiteral("RAM free (k)"), page);
    LRamFree->setGeometry(4, 246, 80, 16);
    RAMGauge = new controls::TDragGauge(page);
    RAMGauge->setGeometry(84, 244, 98, 18);
    RAMGauge->SetBarColor(QColor(0, 255, 0)); // lime
    // The gauge only displays; its values come from ctx_ through ShowMemoryGauge.
    RAMGauge->SetAllowUserDrag(false);
    RAMGauge->SetTextStyle(controls::tsNumbers);

    SBKPopup = new QMenu(SBKFileBox);
    sbkInfo = SBKPopup->addAction(QStringLiteral("&Info"));
    sbkEdit = SBKPopup->addAction(QStringLiteral("&Edit"));
    sbkSaveSysEx = SBKPopup->addAction(QStringLiteral("&Save SysEx"));
    sbkLoad = SBKPopup->addAction(QStringLiteral("&Load to AWE DRAM"));
    sbkDel = SBKPopup->addAction(QStringLiteral("Delete file"));
    SBKPopup->addSeparator();
    sbkCancel = SBKPopup->addAction(QStringLiteral("Cancel"));
    SBKFileBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the file box's own coordinates, while popup wants screen
    // coordinates.
    QObject::connect(SBKFileBox, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { SBKPopup->popup(SBKFileBox->mapToGlobal(at)); });
    // aboutToShow comes before the menu is drawn, so the entries are enabled or greyed for the
    // selection of that moment.
    QObject::connect(SBKPopup, &QMenu::aboutToShow, this, [this] { SBKPopupPopup(); });
    QObject::connect(sbkInfo, &QAction::triggered, this, [this] { sbkInfoClick(); });
    QObject::connect(sbkEdit, &QAction::triggered, this, [this] { sbkEditClick(); });
    // The menu entry and the button share one handler, as loading does with the double-click.
    // Cancel has no handler: choosing it just closes the menu.
    QObject::connect(sbkSaveSysEx, &QAction::triggered, this, [this] { SBKSysExClick(); });
    QObject::connect(sbkLoad, &QAction::triggered, this, [this] { SBKFileBoxDblClick(); });
    QObject::connect(sbkDel, &QAction::triggered, this, [this] { sbkDelClick(); });

    // Attached after the range and first value are set, so building the spin box cannot run
    // SBanknoUpClick. That is why ctx_.UserBank gets its first value directly below.
    SpinBank->OnValueChange = [this](QObject*) { SBanknoUpClick(); };
    SBKFileBox->OnDblClick = [this] { SBKFileBoxDblClick(); };
    QObject::connect(BSBKClear, &QPushButton::clicked, this, [this] { BSBKClearClick(); });
    QObject::connect(SBKSysEx, &QPushButton::clicked, this, [this] { SBKSysExClick(); });

    ctx_.UserBank = SpinBank->Value();
    // Both hooks capture this object, so they may be called only while it lives.
    ctx_.ShowInstrumentCount = [this] { ShowInstrumentCount(); };
    ctx_.ShowMemoryGauge = [this] { ShowMemoryGauge(); };
}

std::string UserBanks::SelectedPath() const {
    const QString name = SBKFileBox->FileName();
    if (name.isEmpty())
        return {};
    return JoinPath(SBKFileBox->Directory().toStdString(), name.toStdString());
}

void UserBanks::ShowBankDescription(int bank) {
    LSBKdescr->setText(FromBytes(ctx_.Manager.AweGetBankInfo(static_cast<std::uint16_t>(bank))));
}

// Draws the sizes held in ctx_ without asking the manager. The maximum goes first so that the
// current value is set against the new range.
void UserBanks::ShowMemoryGauge() {
    RAMGauge->SetMaxValue(ctx_.DramTotal);
    RAMGauge->SetCurValue(ctx_.DramFree);
    RAMGauge->update();
}

void UserBanks::StartBrowser(const std::string& sbk_path) {
    if (sbk_path.empty())
        return;
    const QString folder = QString::fromStdString(sbk_path);
    // Doubles as the test that the folder can be entered: on failure the browser stays where it
    // was. On success the working directory of the whole process moves there.
    if (!QDir::setCurrent(folder))
        return;
    // The drive goes first, so whatever its change does to the folder box, the folder set last
    // stands.
    SbkDrive->SetDrive(platform::RootOf(folder));
    SBKDirBox->SetDirectory(folder);
}

// The manager writes the fresh sizes straight into ctx_, where ShowMemoryGauge and other users of
// the context find them.
void UserBanks::UpdateMemoryGauge() {
    ctx_.Manager.AweGetDramInfo(ctx_.DramTotal, ctx_.DramFree);
    ShowMemoryGauge();
}

// Asks the manager for the name of each program in the bank and counts those that are not empty. A
// count of zero leaves the label blank instead of showing "0".
void UserBanks::ShowInstrumentCount() {
    const auto bank = static_cast<std::uint16_t>(SpinBank->Value());
    int count = 0;
    for (int program = 0; program < station::kPrograms; ++program)
        count +=
            !ctx_.Manager.AweGetInstrumentName(bank, static_cast<std::uint16_t>(program)).empty();
    LNrInstr->setText(count > 0 ? QString::number(count) + QLatin1String(kInstrumentsDefined)
                                : QString());
}

void UserBanks::ShowRecordedFile(int bank) {
    // Cleared first, so that a bank without a key, an INI file or a recorded path does not keep
    // the previous bank's file name.
    LSBKFile->clear();
    const auto key = sbwin::UserBankKey(bank);
    if (!key || !ctx_.SbwinIni)
        return;
    const std::string path = ctx_.SbwinIni->ReadString(sbwin::kUserBank, *key, "");
    if (!path.empty())
        LSBKFile->setText(QString::fromStdString(UpperFileName(path)));
}

void UserBanks::SBanknoUpClick() {
    const int bank = SpinBank->Value();
    // Stored before the labels are refreshed, so code reached from here through ctx_ already sees
    // the new bank.
    ctx_.UserBank = bank;
    ShowBankDescription(bank);
    ShowInstrumentCount();
    ShowRecordedFile(bank);
}

// Loads the selected file into the current bank, then brings the display in line with the card.
// The file name is recorded only after a successful load, while gauge, description and instruments
// are refreshed either way.
void UserBanks::SBKFileBoxDblClick() {
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    const int bank = SpinBank->Value();
    // Stays in force to the end of the method, so it spans the load, the queries after it and the
    // error box.
    station::DeviceClosed closed(ctx_.Midi);

    const std::filesystem::path native(path);
    const std::string extension = UpperFileName(native.extension().string());
    const bool is_sbk = extension == ".SBK" || extension == ".SF2";
    {
        // The inner block ends the wait cursor before an error box can open.
        platform::WaitCursor wait;
        // The manager answers a refusal with a code only: the file tells the user why.
        const auto explain = [this, &path] {
            std::int32_t total_k = 0;
            // BankLoadReason skips its size check for a negative value, so -1 stands for "not
            // known" when the query fails. With 1,000 K free, a file of 1,500,000 bytes needs
            // (1500000 + 1023) / 1024 = 1,465 K and is reported as too large.
            std::int32_t free_k = -1;
            ctx_.Manager.AweGetDramInfo(total_k, free_k);
            return BankLoadReason(path, ctx_.Manager.AweLastResult() == 0 ? free_k : -1);
        };
        // The callback refers to the local path, so it must not be called after this method has
        // returned.
        if (is_sbk)
            ctx_.Manager.AweLoadBank(static_cast<std::uint16_t>(bank), path, explain);
    }
    // A file that was not loaded is not recorded as the bank's file: the bank and SBWIN.INI
    // keep what they had.
    const bool loaded = is_sbk && ctx_.Manager.AweLastResult() == 0;
    // Covers files with another extension too: the manager is not asked to load them, and its last
    // result, left from some earlier call, is not looked at.
    if (!loaded)
        ShowError(kErrorLoading);

    UpdateMemoryGauge();
    ShowBankDescription(bank);
    if (loaded) {
        LSBKFile->setText(QString::fromStdString(UpperFileName(path)));
        if (const auto key = sbwin::UserBankKey(bank))
            ctx_.SbwinIni->WriteString(sbwin::kUserBank, *key, path);
    } else {
        // Puts back the name SBWIN.INI still holds for this bank.
        ShowRecordedFile(bank);
    }
    if (ctx_.RefreshInstruments)
        ctx_.RefreshInstruments();
    // The folder is remembered even when the load failed.
    ctx_.MeridolaIni->WriteString(station::keys::kGeneral, station::keys::kSbkPath,
                                  SBKDirBox->Directory().toStdString());
}

void UserBanks::BSBKClearClick() {
    const int bank = SpinBank->Value();
    ctx_.Manager.AweClearUserBank(static_cast<std::uint16_t>(bank));
    // On a refusal the labels and SBWIN.INI stay as they were, because the card may still hold the
    // bank. The instruments are refreshed in both cases.
    if (ctx_.Manager.AweLastResult() == 0) {
        UpdateMemoryGauge();
        LSBKdescr->clear();
        LSBKFile->clear();
        LNrInstr->clear();
        if (const auto key = sbwin::UserBankKey(bank))
            ctx_.SbwinIni->WriteString(sbwin::kUserBank, *key, "");
    }
    if (ctx_.RefreshInstruments)
        ctx_.RefreshInstruments();
}

// Writes a message that names the selected file for the current bank; nothing is loaded into the
// card. The message is built after the target is chosen, so a path that cannot be carried is
// reported then and no file is written.
void UserBanks::SBKSysExClick() {
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    const int bank = SpinBank->Value();
    const auto target = station::AskSysexFile(ctx_, "Save SysEx: " + FileNamePart(path) +
                                                        " as user bank " + std::to_string(bank));
    if (!target)
        return;
    const auto message = UserBankSysEx(bank, path);
    if (!message) {
        ShowError(kPathNotAscii);
        return;
    }
    if (!station::WriteSysexFile(*target, *message))
        ShowError(kErrorWritingSysEx);
}

void UserBanks::SBKPopupPopup() {
    const bool selected = !SBKFileBox->FileName().isEmpty();
    // Cancel is not in this list and stays enabled. The handlers check the selection again
    // themselves, since some are also reached without the menu.
    for (QAction* action : {sbkInfo, sbkEdit, sbkSaveSysEx, sbkLoad, sbkDel})
        action->setEnabled(selected);
}

void UserBanks::sbkInfoClick() {
    const std::string path = SelectedPath();
    if (path.empty() || frmSBK == nullptr)
        return;
    // The dialog opens only after a successful read, so a half-filled one is not shown.
    if (!frmSBK->ReadBank(path)) {
        ShowError(kErrorReadingBank);
        return;
    }
    frmSBK->ShowModal();
}

void UserBanks::sbkEditClick() {
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    QWidget* main_window = GroupBox3->window();
    main_window->showMinimized();
    // The editor command is taken from MERIDOLA.INI first, and from SBWIN.INI only when that has
    // none.
    std::string editor =
        ctx_.MeridolaIni->ReadString(station::keys::kGeneral, station::keys::kSbkEditor, "");
    if (editor.empty()) {
        editor = ctx_.SbwinIni->ReadString(sbwin::kGeneral, sbwin::kSbkEdit, "");
        if (editor.empty())
            return;
        // Copied over, so the next call finds it in MERIDOLA.INI and later changes in SBWIN.INI no
        // longer matter.
        ctx_.MeridolaIni->WriteString(station::keys::kGeneral, station::keys::kSbkEditor, editor);
    }
    // No shell: the setting's words name the program and its options, the path is one more
    // argument whatever characters it holds.
    std::vector<std::string> words = platform::SplitCommandWords(editor);
    // Added after the splitting, so a path with blanks stays one argument: "ed -x" with "/sf/My
    // Bank.SF2" gives three words.
    words.push_back(path);
    const std::uint16_t result = platform::RunAndWait(words, kEditorShowState);
    // Results below kFirstInstance are failures, and the two "not found" codes among them get
    // their own text.
    if (result == platform::kStartFileNotFound || result == platform::kStartPathNotFound)
        ShowError(kEditorFileNotFound);
    else if (result >= platform::kFirstInstance)
        main_window->showNormal();
    else
        ShowError(kErrorLaunching);
}

// Removes the file from disk only: a bank already loaded from it stays in the card, and its entry
// in SBWIN.INI is kept.
void UserBanks::sbkDelClick() {
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    const std::string question =
        UpperFileName(path) + " will be deleted !" + "\r" + " Are you sure ?";
    const auto answer =
        station::MessageDlgNoCapture(ctx_, question, platform::MsgType::Confirmation,
                                     platform::mbYes | platform::mbNo | platform::mbCancel);
    // Anything but Yes keeps the file.
    if (answer != platform::MsgResult::Yes)
        return;
    std::error_code ignored; // a file write-protected or already gone is not reported
    std::filesystem::remove(path, ignored);
    // Rereads the folder whether or not the removal worked, so a file that could not be deleted
    // stays listed.
    SBKFileBox->Update();
}

} // namespace banks
