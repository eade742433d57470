#pragma once
// The program entry: one instance per Windows directory, then the main window and the loop.

namespace app {

// The program's name, its desktop entry's name and its window icon (the shipped one, in every
// size), for the running QApplication.
void SetApplicationIdentity();

// Takes no arguments of its own (Qt's are left to Qt). Returns the program's exit status: 1
// when the start failed.
int RunMeridola(int argc, char** argv);

} // namespace app
