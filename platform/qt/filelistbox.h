#pragma once
// The file list of a file browser: the files of one folder that match a mask, sorted by name.
// Names match the mask without regard to case, as file names do on the system the program
// comes from.
#include <QListWidget>

#include <functional>

namespace platform {

class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    QString Mask() const { return mask_; }
    void SetMask(const QString& mask);
    QString Directory() const { return directory_; }
    void SetDirectory(const QString& path);
    // Reads the folder again.
    void Update();
    // The selected file's name without folder; empty when none is selected.
    QString FileName() const;
    int ItemIndex() const { return currentRow(); }

    // A double-click on a file.
    std::function<void()> OnDblClick;

protected:
    // Only the left button selects and double-clicks; the right one is the popup menu's and
    // leaves the selection as it is, so that the menu acts on the file selected before.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString mask_ = QStringLiteral("*.*");
    QString directory_;
};

} // namespace platform
