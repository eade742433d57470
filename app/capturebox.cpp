/*
 * Ties a check box to the shared context: a toggle sets CaptureKeys directly or turns capture off
 * through CaptureOff, and a callback lets other code read the box.
 */
#include "app/capturebox.h"

#include "station/context.h"

#include <QCheckBox>

namespace app {

CaptureBox::CaptureBox(station::AppContext& ctx, QWidget* parent) : QObject(parent), ctx_(ctx) {
    CheckBox1 = new QCheckBox(QStringLiteral("capture PC &keyboard"), parent);
    CheckBox1->setGeometry(8, 32, 170, 18);
    // Set before toggled is connected, so this first state runs no handler.
    CheckBox1->setChecked(true);
    CheckBox1->setFocusPolicy(Qt::NoFocus);
    ctx_.CaptureCheckBoxChecked = [box = CheckBox1] { return box->isChecked(); };
    // A state set from the program runs the handler as a click does.
    QObject::connect(CheckBox1, &QCheckBox::toggled, this, [this](bool) { CheckBox1Click(); });
}

CaptureBox::~CaptureBox() {
    ctx_.CaptureCheckBoxChecked = nullptr;
}

void CaptureBox::CheckBox1Click() {
    if (CheckBox1->isChecked())
        ctx_.CaptureKeys = true;
    else
        station::CaptureOff(ctx_);
}

} // namespace app
