#pragma once
// The folder list of a file browser: the chain of folders from the root down to the current
// one, then the current folder's subfolders. A double-click, or Enter, opens the folder chosen;
// the file list linked to it follows. The list is narrow: each entry's tooltip holds the whole
// name, and typing a letter chooses the next folder whose name starts with it.
#include <QListWidget>

#include <functional>

namespace platform {

class TFileListBox;

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current folder, an absolute path without a trailing '/' (except the root itself).
    QString Directory() const { return directory_; }
    // Shows `path` when it is a readable folder; returns whether it did.
    bool SetDirectory(const QString& path);
    void SetFileList(TFileListBox* list);
    // The folder an entry stands for.
    static QString EntryPath(const QListWidgetItem* item);

    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    void Fill();

    QString directory_;
    TFileListBox* file_list_ = nullptr;
};

} // namespace platform
