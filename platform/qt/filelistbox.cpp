/*
 * Lists the files of one folder that match a mask, and lets the left button alone change the
 * selection. SetMask and SetDirectory store their value and call Update, which rebuilds the whole
 * list, so a change of either drops the selection. The mouse handlers swallow events of other
 * buttons before the base class sees them.
 */
#include "platform/qt/filelistbox.h"

#include <QDir>
#include <QMouseEvent>

namespace platform {

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (OnDblClick)
            OnDblClick();
    });
}

void TFileListBox::SetMask(const QString& mask) {
    mask_ = mask;
    Update();
}

void TFileListBox::SetDirectory(const QString& path) {
    directory_ = path;
    Update();
}

void TFileListBox::Update() {
    clear();
    // An empty path would make QDir read the working directory, so the list stays empty until a
    // folder is set.
    if (directory_.isEmpty())
        return;
    // "*.*" means every file, also those without an extension.
    const QStringList filters =
        mask_ == QLatin1String("*.*") ? QStringList{QStringLiteral("*")} : mask_.split(';');
    // No QDir::CaseSensitive: the mask matches in either case.
    const QDir dir(directory_);
    // A file is listed when it matches at least one filter: "*.a;*.b" is split into two patterns.
    addItems(dir.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

namespace {
// NoButton counts as acceptable, so such events still reach the base class.
bool OtherThanLeft(const QMouseEvent* event) {
    return event->button() != Qt::LeftButton && event->button() != Qt::NoButton;
}
} // namespace

void TFileListBox::mousePressEvent(QMouseEvent* event) {
    if (OtherThanLeft(event)) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void TFileListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OtherThanLeft(event)) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OtherThanLeft(event)) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TFileListBox::mouseMoveEvent(QMouseEvent* event) {
    // A move with only another button held drags no selection along.
    if (!(event->buttons() & Qt::LeftButton) && event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

// An item can be current without being selected, so both are checked before its name is returned.
QString TFileListBox::FileName() const {
    const QListWidgetItem* item = currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

} // namespace platform
