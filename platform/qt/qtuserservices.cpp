/*
 * Answers requests for message boxes, beeps, cursors and file names with Qt widgets, and turns the
 * user's choice back into the platform's own types. A message box reads one button table twice,
 * first to add the requested buttons and then to map the clicked one to a result. The two file
 * dialogs set their own mode and share the steps that fill and run them. Boxes and dialogs block
 * in a nested event loop, so other handlers can run before the call returns. The cursor is the
 * state kept between calls.
 */
#include "platform/qt/qtuserservices.h"

#include "platform/qt/titlewidth.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>

namespace platform {

namespace {

// One row ties the request's bit to the answer and to Qt's button, so a new button needs its row
// here and nothing in the loops of MessageBox.
struct QtButton {
    MsgButtons button;
    MsgResult result;
    QMessageBox::StandardButton standard;
    const char* text; // with the usual accelerator
};

// Laid out in the order the boxes name them; the first present is the default button.
constexpr QtButton kQtButtons[] = {
    {mbOK, MsgResult::OK, QMessageBox::Ok, "&OK"},
    {mbYes, MsgResult::Yes, QMessageBox::Yes, "&Yes"},
    {mbRetry, MsgResult::Retry, QMessageBox::Retry, "&Retry"},
    {mbAbort, MsgResult::Abort, QMessageBox::Abort, "&Abort"},
    {mbIgnore, MsgResult::Ignore, QMessageBox::Ignore, "&Ignore"},
    {mbNo, MsgResult::No, QMessageBox::No, "&No"},
    {mbCancel, MsgResult::Cancel, QMessageBox::Cancel, "&Cancel"},
};

QMessageBox::Icon IconOf(MsgType type) {
    switch (type) {
    case MsgType::Error:
        return QMessageBox::Critical;
    case MsgType::Warning:
        return QMessageBox::Warning;
    case MsgType::Information:
        return QMessageBox::Information;
    case MsgType::Confirmation:
        return QMessageBox::Question;
    case MsgType::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QString PatternsOf(QString patterns) {
    // "*.*" meant every file on the old system; on this one that is "*".
    QStringList list = patterns.split(';', Qt::SkipEmptyParts);
    for (QString& p : list) {
        p = p.trimmed();
        if (p == "*.*")
            p = "*";
    }
    // A part of blanks alone passes SkipEmptyParts and is empty only once trimmed. If nothing
    // remains, the result is empty and ToQtFilter drops the filter.
    list.removeAll(QString());
    return list.join(' ');
}

// Empty fields of the request leave the dialog's own defaults in place.
void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    // Qt's own dialog behaves the same on every desktop and under a test's display.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.title.empty())
        dialog.setWindowTitle(QString::fromStdString(request.title));
    const QString filter = ToQtFilter(request.filter);
    if (!filter.isEmpty())
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    if (!request.default_extension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.default_extension));
    if (!request.initial_dir.empty())
        dialog.setDirectory(QString::fromStdString(request.initial_dir));
    // Comes after the folder is set: an absolute path moves the dialog to that path's folder and
    // so wins over initial_dir.
    if (!request.file_name.empty())
        dialog.selectFile(QString::fromStdString(request.file_name));
}

// A cancelled dialog gives nullopt, which callers can tell from a chosen path.
std::optional<std::string> Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

// A box is at least as wide as its title bar needs, so the title is not elided; its texts stay.
void FitTitle(QMessageBox& box) {
    // The width is forced through the grid a QMessageBox lays itself out in; with another layout
    // the box keeps its natural size.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    int width = TitleBarWidth(box);
    const QMargins margins = grid->contentsMargins();
    // The spacer sits inside the margins, so they come off: a title needing 400 pixels with
    // margins of 10 on each side leaves 380.
    width -= margins.left() + margins.right();
    if (width <= 0)
        return;
    // A row of no height across all columns widens the box without moving its icon, text or
    // buttons. The grid takes ownership of the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QString ToQtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Descriptions and patterns alternate, so a last description without patterns is dropped. An
    // empty filter splits into one empty part and yields an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = PatternsOf(parts[i + 1]);
        if (patterns.isEmpty())
            continue;
        // A description that already shows its patterns keeps only the ones Qt reads.
        if (description.endsWith(')')) {
            // Only the last bracket goes: "Banks (old) (*.sbk)" becomes "Banks (old)", and
            // "(*.sbk)" becomes empty and is then named by its patterns.
            const qsizetype open = description.lastIndexOf('(');
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        if (description.isEmpty())
            description = patterns;
        // Both texts go in with one arg call, so a "%2" inside a description stays as it is.
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

MsgResult QtUserServices::MessageBox(const MessageBoxRequest& request) {
    const QString caption = request.caption.empty() ? QGuiApplication::applicationDisplayName()
                                                    : QString::fromStdString(request.caption);
    QMessageBox box(IconOf(request.type), caption, QString::fromStdString(request.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // file names may hold '<' and '&'
    // An empty set of buttons becomes a lone OK.
    const unsigned buttons = request.buttons != 0 ? request.buttons : unsigned(mbOK);
    QAbstractButton* first = nullptr;
    QAbstractButton* escape = nullptr;
    for (const QtButton& b : kQtButtons) {
        if (!(buttons & b.button))
            continue;
        QPushButton* button = box.addButton(b.standard);
        // Replaces Qt's own caption, which may be translated; the button keeps its standard
        // identity, by which the click is recognised below.
        button->setText(QString::fromLatin1(b.text));
        if (first == nullptr)
            first = button;
        // No stands in for Escape until Cancel is found. Cancel comes later in the table and
        // overrides it: Yes and No give No, while Yes, No and Cancel give Cancel.
        if (b.button == mbCancel || (b.button == mbNo && escape == nullptr))
            escape = button;
    }
    // A single button also answers Escape and the close box; for other sets without No or Cancel
    // the choice is left to Qt.
    if (escape == nullptr && first != nullptr && box.buttons().size() == 1)
        escape = first;
    if (auto* push = qobject_cast<QPushButton*>(first))
        box.setDefaultButton(push);
    if (escape != nullptr)
        box.setEscapeButton(escape);
    FitTitle(box);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const QtButton& b : kQtButtons)
        if (b.standard == clicked)
            return b.result;
    // Reached when the box ended with no button of the table clicked.
    return (buttons & mbCancel) ? MsgResult::Cancel : MsgResult::None;
}

void QtUserServices::MessageBeep() {
    QApplication::beep();
}

// Qt stacks override cursors, so overriding_ lets one entry at most be pushed from here: Wait,
// Wait, Arrow pushes once and pops once. Waits therefore do not nest, and the first Arrow ends
// them.
void QtUserServices::SetCursor(Cursor cursor) {
    cursor_ = cursor;
    if (cursor == Cursor::Wait && !overriding_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        overriding_ = true;
    } else if (cursor == Cursor::Arrow && overriding_) {
        QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
    }
}

std::optional<std::string> QtUserServices::OpenFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Prepare(dialog, request);
    return Run(dialog);
}

std::optional<std::string> QtUserServices::SaveFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type a name that does not exist yet; only the path is returned, and no file is
    // created here.
    dialog.setFileMode(QFileDialog::AnyFile);
    Prepare(dialog, request);
    return Run(dialog);
}

} // namespace platform
