#pragma once
// The drive box of a file browser. A drive here is the root of a mounted file system; picking
// one shows its root in the folder list linked to the box.
#include <QComboBox>

#include <functional>

namespace platform {

class TDirectoryListBox;

// The roots of the mounted file systems that are ready, sorted, without repeats.
QStringList MountedRoots();
// The root of the file system that holds `path` ("/" when it cannot be told).
QString RootOf(const QString& path);

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    QString Drive() const;
    // Selects `root`, adding it when the list does not have it; runs nothing.
    void SetDrive(const QString& root);
    void SetDirList(TDirectoryListBox* list) { dir_list_ = list; }

    // The user picked a drive (after the linked folder list moved to its root).
    std::function<void()> OnChange;

private:
    void DriveChosen();

    TDirectoryListBox* dir_list_ = nullptr;
};

} // namespace platform
