// The manager binding, kept out of the benchmark's file: its namespace `access` and the
// POSIX function access() from the benchmark library's headers cannot meet in one file.
#include "tests/bench/midiout/manager.h"

#include "access/awemanager.h"

bool OpenManager() {
    return awe::AweOpen();
}
void CloseManager() {
    awe::AweClose();
}
