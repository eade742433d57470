#pragma once
// The border of a dialog box: the window keeps its size, has no minimise or maximise button,
// and carries a close box only when asked. Qt's window flags cannot tell an X11 window manager
// "a title bar without buttons" (the manager then draws its defaults, minimise and maximise
// among them), so there the window's decoration hints are written as well.
#include <QSize>

class QWidget;

namespace platform {

void MakeFixedDialog(QWidget& dialog, QSize client_size, bool close_box);

} // namespace platform
