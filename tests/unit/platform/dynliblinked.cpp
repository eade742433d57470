// A module that needs a library of its folder's parent (RUNPATH $ORIGIN/..), as an installed
// driver needs the card's library.
extern "C" const char* BesidePlace();

extern "C" __attribute__((visibility("default"))) const char* FixturePlace() {
    return BesidePlace();
}
