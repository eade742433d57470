/*
 * Offers the mounted file system roots and moves the linked folder list to the one picked. A
 * user's pick runs DriveChosen, which moves the folder list first and then calls OnChange;
 * SetDrive just changes the selection.
 */
#include "platform/qt/drivecombobox.h"

#include "platform/qt/directorylistbox.h"

#include <QStorageInfo>

namespace platform {

QStringList MountedRoots() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    roots.sort();
    roots.removeDuplicates();
    return roots;
}

QString RootOf(const QString& path) {
    const QStorageInfo volume(path);
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setFocusPolicy(Qt::ClickFocus);
    addItems(MountedRoots());
    SetDrive(RootOf(QStringLiteral(".")));
    // The activated signal comes from a user's choice, not from setCurrentIndex, so SetDrive can
    // follow a folder change without moving the folder list back to the root.
    QObject::connect(this, &QComboBox::activated, this, [this](int) { DriveChosen(); });
}

QString TDriveComboBox::Drive() const {
    return currentText();
}

void TDriveComboBox::SetDrive(const QString& root) {
    int index = findText(root);
    if (index < 0) {
        addItem(root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void TDriveComboBox::DriveChosen() {
    if (dir_list_ != nullptr)
        dir_list_->SetDirectory(Drive());
    if (OnChange)
        OnChange();
}

} // namespace platform
