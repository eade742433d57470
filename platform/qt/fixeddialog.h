#pragma once
// The border of a dialog box: the window keeps its size, has no maximise button, and carries
// a close box and a minimise button only when asked (a main window of fixed size has both). Qt's
// window flags cannot tell an X11 window manager "a title bar without buttons" (the manager then
// draws its defaults, minimise and maximise among them), so there the window's decoration hints are
// written as well.
#include <QSize>

class QWidget;

namespace platform {

// With `minimise_box` the window is a top-level window of its own (the desktop lists it and
// can minimise it), not a dialog.
void MakeFixedDialog(QWidget& dialog, QSize client_size, bool close_box, bool minimise_box = false);

} // namespace platform
