#pragma once
// The program entry: one instance per Windows directory, then the main window and the loop.

namespace app {

// Takes no arguments of its own (Qt's are left to Qt). Returns the program's exit status: 1
// when the start failed.
int RunMeridola(int argc, char** argv);

} // namespace app
