#pragma once
// TfrmSBK, the bank information dialog: the size of a SoundFont bank file and the presets it
// defines, read from the file itself. Created once, hidden, and shown modally for each file.
#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace banks {

class TfrmSBK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSBK(QWidget* parent = nullptr);

    static constexpr int kClientWidth = 272;
    static constexpr int kClientHeight = 236;

    // Fills the dialog from the file at `path`: caption, size, list and count. False when the
    // file cannot be opened or does not reach its first chunk size; the dialog keeps the
    // emptied list and the new caption then.
    bool ReadBank(const std::string& path);
    // Shows the dialog modally, centred on the screen, until the user closes it.
    void ShowModal();

    QLabel* LSize;
    QLabel* LInstr;
    QLabel* LBank; // headings over the list
    QLabel* LNo;
    QLabel* LName;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QListWidget* LstInstr;
    QPushButton* Close;

private:
    // The controls across `width`: the texts and the list span it, Close in its middle.
    void LayOut(int width);
};

} // namespace banks
