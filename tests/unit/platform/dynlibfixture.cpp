// A module that says which copy of it was loaded.
extern "C" __attribute__((visibility("default"))) const char* FixturePlace() {
    return FIXTURE_PLACE;
}

extern "C" {
__attribute__((visibility("default"))) int fixture_counter = 0;
}
