// The manager binding, kept apart from the test files: its namespace `access` and the POSIX
// function access() that the test framework's headers declare cannot meet in one file.
#include "tests/unit/midiout/managerhelper.h"

#include "access/awemanager.h"

bool OpenManager() {
    return awe::AweOpen();
}
void CloseManager() {
    awe::AweClose();
}
