/*
 * Builds the name dialog and runs it for one question at a time. AskName fills in the three texts,
 * suspends the keyboard capture and calls ShowModal, which centres the dialog, focuses the name
 * field and blocks until it closes. The typed text stays in the field for the caller to read.
 */
#include "station/frmname.h"

#include "platform/qt/fixeddialog.h"
#include "platform/qt/windowfont.h"
#include "station/context.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace station {

TfrmEfx::TfrmEfx(QWidget* parent) : QDialog(parent) {
    setModal(true);
    QFont font = platform::WindowFont();
    font.setBold(true);
    setFont(font);
    // A fixed dialog border without title-bar buttons.
    platform::MakeFixedDialog(*this, QSize(260, 110), false);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 244, 58);

    efxLabel = new QLabel(QStringLiteral("name:"), this);
    efxLabel->setObjectName(QStringLiteral("efxLabel"));
    efxLabel->setGeometry(16, 14, 228, 18);

    efxName = new QLineEdit(this);
    efxName->setObjectName(QStringLiteral("efxName"));
    efxName->setMaxLength(kMaxNameLength);
    efxName->setGeometry(16, 36, 228, 22);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(94, 76, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(177, 76, 75, 25);
    CancelBtn->setAutoDefault(false);
    // Escape already rejects a QDialog; the button does the same.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmEfx::event(QEvent* e) {
    // The base class goes first, so that FormActivate has the last word on where the focus lands.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfrmEfx::FormActivate() {
    efxName->setFocus(Qt::ActiveWindowFocusReason);
}

TfrmEfx::ModalResult TfrmEfx::ShowModal() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Both centres are relative to their own rectangle's origin: a 260 by 110 dialog has its
        // centre at (129, 54), so in a free area of 1920 by 1040 at the origin it moves to (830,
        // 465).
        move(area.center() - rect().center());
    }
    FormActivate();
    return exec() == QDialog::Rejected ? ModalResult::Cancel : ModalResult::OK;
}

bool AskName(AppContext& ctx, TfrmEfx& dialog, const QString& caption, const QString& label,
             const QString& name) {
    dialog.setWindowTitle(caption);
    dialog.efxLabel->setText(label);
    dialog.efxName->setText(name);
    // The guard lives until ShowModal has returned, so letters typed into the name play no notes,
    // and capture follows the check box again after OK and Cancel alike.
    CaptureSuspended suspended(ctx);
    return dialog.ShowModal() != TfrmEfx::ModalResult::Cancel;
}

} // namespace station
