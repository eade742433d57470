// A library that a module needs, installed beside the module's folder.
extern "C" __attribute__((visibility("default"))) const char* BesidePlace() {
    return "beside";
}
