/*
 * Keeps one current folder and shows it as an indented tree branch with its subfolders beneath.
 * Double-click, Enter and outside callers all go through SetDirectory, which checks the path,
 * stores it, has Fill rebuild the entries, passes the folder to the linked file list and runs
 * OnChange last. Each entry carries its full path as item data, because its visible text is just
 * an indented name.
 */
#include "platform/qt/directorylistbox.h"

#include "platform/qt/filelistbox.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace platform {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Deep folders are cut at the right edge, as in a narrow browser.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // EntryPath returns the path by value, so it outlives the item, which Fill deletes while
    // SetDirectory is still running.
    QObject::connect(this, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem* item) { SetDirectory(EntryPath(item)); });
    SetDirectory(QDir::currentPath());
}

// A null item gives an empty path, which SetDirectory refuses, so callers need no check of their
// own.
QString TDirectoryListBox::EntryPath(const QListWidgetItem* item) {
    return item != nullptr ? item->data(kPathRole).toString() : QString();
}

bool TDirectoryListBox::SetDirectory(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir() || !info.isReadable())
        return false;
    // One spelling per folder: "/a/b/../c/" becomes "/a/c", so the text comparison below can tell
    // whether the folder really changed.
    const QString directory = QDir::cleanPath(info.absoluteFilePath());
    const bool changed = directory != directory_;
    directory_ = directory;
    // Runs for an unchanged folder too, so opening the current folder again rereads its
    // subfolders; just OnChange is held back.
    Fill();
    if (file_list_ != nullptr)
        file_list_->SetDirectory(directory_);
    if (changed && OnChange)
        OnChange();
    return true;
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
    file_list_ = list;
    if (file_list_ != nullptr)
        file_list_->SetDirectory(directory_);
}

void TDirectoryListBox::Fill() {
    clear();
    // The chain from the root down, each folder indented one step more than its parent.
    QStringList chain;
    // Walks upwards but prepends, so "/home/x" yields "/", "/home", "/home/x". A parent that
    // cannot be entered ends the chain early.
    for (QDir dir(directory_);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int depth = 0;
    auto add = [this](const QString& path, const QString& name, int indent) {
        auto* item = new QListWidgetItem(QString(indent * 2, QLatin1Char(' ')) + name, this);
        item->setData(kPathRole, path);
        item->setToolTip(name);
        return item;
    };
    // Each entry made current replaces the one before, which leaves the current folder chosen. For
    // "/home/x" the indents are 0, 2 and 4 blanks; depth ends at 3, so the subfolders get 6.
    for (const QString& path : chain) {
        // The file name of "/" is empty, so the root shows its path instead.
        const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
        setCurrentItem(add(path, name, depth++));
    }
    scrollToItem(currentItem());
    const QDir current(directory_);
    for (const QString& name :
         current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(current.filePath(name), name, depth);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    // Enter is accepted even with no current entry, so it does not travel on to a parent such as a
    // dialog with a default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (QListWidgetItem* item = currentItem())
            SetDirectory(EntryPath(item));
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::keyboardSearch(const QString& search) {
    // One letter at a time, from the entry after the current one round to it: the indentation
    // of the text does not count, only the folder's name (its tooltip).
    if (search.isEmpty() || count() == 0)
        return;
    const QChar letter = search.back();
    const int start = currentRow();
    // With no current entry start is -1 and the search begins at row 0. With 5 entries and row 3
    // current, the rows tried are 4, 0, 1, 2, 3.
    for (int step = 1; step <= count(); ++step) {
        const int row = (start + step) % count();
        QListWidgetItem* entry = item(row);
        if (entry->toolTip().startsWith(letter, Qt::CaseInsensitive)) {
            setCurrentItem(entry);
            scrollToItem(entry);
            return;
        }
    }
}

} // namespace platform
