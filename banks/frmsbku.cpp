/*
 * Shows one bank file's size and presets in a modal dialog that is built once and refilled for
 * each file. The constructor makes the controls and places them at the standard width. ReadBank
 * then empties the list, sets the caption, fits the width to it and only afterwards opens and
 * parses the file through ReadSbkPresets. ShowModal runs the dialog with whatever was filled in
 * last, so a successful ReadBank has to come before it.
 */
#include "banks/frmsbku.h"

#include "banks/sbkpresets.h"
#include "platform/qt/fixeddialog.h"
#include "platform/qt/titlewidth.h"
#include "platform/qt/windowstext.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <fstream>

namespace banks {

namespace {

QLabel* Heading(const char* text, QWidget* parent, int x) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont font = label->font();
    font.setPointSize(7);
    label->setFont(font);
    label->setGeometry(x, 50, 40, 12);
    return label;
}

QFrame* Divider(QWidget* parent, int x) {
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(x, 49, 2, 14);
    return bevel;
}

// Base name of a path in capitals: only a to z change, as in the system's own upper-casing.
QString UpperBaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Bytes of a multi-byte UTF-8 character are 0x80 or above, so they pass unchanged and the name
    // still decodes afterwards.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return QString::fromStdString(name);
}

} // namespace

TfrmSBK::TfrmSBK(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("SoundFont  Information"));
    // A fixed dialog with a close box only.
    platform::MakeFixedDialog(*this, QSize(kClientWidth, kClientHeight), true);
    setModal(true);

    LSize = new QLabel(this);
    LSize->setAlignment(Qt::AlignCenter);
    LInstr = new QLabel(this);
    LInstr->setAlignment(Qt::AlignCenter);
    LBank = Heading("Bank", this, 10);
    Bevel1 = Divider(this, 33);
    LNo = Heading("No", this, 37);
    Bevel2 = Divider(this, 63);
    LName = Heading("Name", this, 67);
    LstInstr = new QListWidget(this);
    // Sorting is by text. PresetLine pads to three digits, so "000  005" comes before "000  010"
    // and text order equals number order up to 999.
    LstInstr->setSortingEnabled(true);
    LstInstr->setUniformItemSizes(true);
    {
        QFont font = LstInstr->font();
        font.setPixelSize(11);
        LstInstr->setFont(font);
    }
    Close = new QPushButton(QStringLiteral("Close"), this);
    QObject::connect(Close, &QPushButton::clicked, this, &QDialog::accept);
    LayOut(kClientWidth);
}

// Headings and dividers stay fixed at the left; only these four follow the width. At 272 the list
// is 256 wide and Close starts at (272 - 75) / 2 = 98.
void TfrmSBK::LayOut(int width) {
    LSize->setGeometry(8, 6, width - 16, 16);
    LInstr->setGeometry(8, 26, width - 16, 16);
    LstInstr->setGeometry(8, 64, width - 16, 132);
    Close->setGeometry((width - 75) / 2, 204, 75, 25);
}

bool TfrmSBK::ReadBank(const std::string& path) {
    LstInstr->clear();
    // The caption must be set before the width is measured from it. The width starts again from
    // kClientWidth for each file, so a short name after a long one narrows the dialog again.
    setWindowTitle(UpperBaseName(path) + QStringLiteral(" information"));
    // A long bank name widens the dialog until its title shows whole, as message boxes do.
    const int width = std::max(kClientWidth, platform::TitleBarWidth(*this));
    setFixedSize(width, kClientHeight);
    LayOut(width);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const auto list = ReadSbkPresets(file);
    if (!list)
        return false;
    // Whole K, rounded down: 1,535 bytes show as 1K.
    LSize->setText(QStringLiteral("File size: %1K").arg(list->file_bytes / 1024));
    for (const SbkPreset& preset : list->presets) {
        const std::string line = PresetLine(preset);
        // Names are bytes of the Windows character set.
        auto* item = new QListWidgetItem(platform::FromWindowsText(line));
        item->setSizeHint(QSize(0, 13));
        LstInstr->addItem(item);
    }
    LInstr->setText(QString::number(list->presets.size()) + QStringLiteral(" Instruments:"));
    return true;
}

void TfrmSBK::ShowModal() {
    // Without a primary screen the dialog is still shown, just not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    exec();
}

} // namespace banks
