#pragma once
// The program entry: one instance per Windows directory, then the main window and the loop.

class QWidget;

namespace app {

// What the first instance does when a later one starts: a minimised window is restored,
// any other brought to the top.
void ActivatePreviousInstanceWindow(QWidget& window);

// Takes no arguments of its own (Qt's are left to Qt). Returns the program's exit status.
int RunMeridola(int argc, char** argv);

} // namespace app
