#pragma once
// The "User banks" group of the "AWE32" page: the bank number, the file recorded for it in
// SBWIN.INI, the manager's description and instrument count, the bank file browser with its
// popup menu, loading, clearing and the user bank SysEx export; and the sound memory gauge
// below the group. What is loaded where is held by the card; SBWIN.INI keeps the file names.
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace controls {
class TDragGauge;
class TSpinEd;
} // namespace controls

namespace platform {
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
} // namespace platform

namespace station {
struct AppContext;
}

namespace banks {

class TfrmSBK;

// Show state of the started editor: its window in its current size and position.
inline constexpr std::uint16_t kEditorShowState = 5;

inline constexpr const char* kErrorLoading = "Error loading user bank !";
inline constexpr const char* kErrorReadingBank = "Error reading soundfont bank !";
inline constexpr const char* kEditorFileNotFound = "File not found!";
inline constexpr const char* kErrorLaunching =
    "Error launching SBKEditor. Perhaps you should modify MERIDOLA.INI";

// The file name part of a path (after its last '/'), a to z in capitals.
std::string UpperFileName(const std::string& path);
// The folder, a '/' unless the folder ends in one, and the file name.
std::string JoinPath(const std::string& folder, const std::string& name);
// The user bank configuration message for `path` in `bank`; the path is cut so that the
// message has at most 255 bytes. Nothing when the path holds a byte of 0x80 or above, which
// a reader would drop from the message.
std::optional<std::vector<std::uint8_t>> UserBankSysEx(int bank, const std::string& path);

class UserBanks : public QObject {
    Q_OBJECT
public:
    UserBanks(station::AppContext& ctx, QWidget* awe32_page);

    // The bank information dialog, created by the main window.
    TfrmSBK* frmSBK = nullptr;

    // Start-up pieces: one bank's description; the gauge from the sizes already read; the
    // browser opened in the folder of the settings (ignored when it is not a folder).
    void ShowBankDescription(int bank);
    void ShowMemoryGauge();
    void StartBrowser(const std::string& sbk_path);

    void UpdateMemoryGauge();
    void ShowInstrumentCount();
    void SBanknoUpClick();
    void SBKFileBoxDblClick();
    void BSBKClearClick();
    void SBKSysExClick();
    void SBKPopupPopup();
    void sbkInfoClick();
    void sbkEditClick();
    void sbkDelClick();

    // The selected file's full path; empty when none is selected.
    std::string SelectedPath() const;

    QGroupBox* GroupBox3;
    QLabel* LBank;
    controls::TSpinEd* SpinBank;
    QLabel* LSBKFile;
    QPushButton* BSBKClear;
    QLabel* LDescription; // "Description:"
    QLabel* LSBKdescr;
    QLabel* LNrInstr;
    platform::TDriveComboBox* SbkDrive;
    platform::TDirectoryListBox* SBKDirBox;
    platform::TFileListBox* SBKFileBox;
    QPushButton* SBKSysEx;
    QLabel* LRamFree; // "RAM free (k)"
    controls::TDragGauge* RAMGauge;

    QMenu* SBKPopup;
    QAction* sbkInfo;
    QAction* sbkEdit;
    QAction* sbkSaveSysEx;
    QAction* sbkLoad;
    QAction* sbkDel;
    QAction* sbkCancel;

private:
    void ShowRecordedFile(int bank);

    station::AppContext& ctx_;
};

} // namespace banks
