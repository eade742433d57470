// A module named AWEMAN.DLL that lacks the manager's entry.
extern "C" __attribute__((visibility("default"))) int NotTheManager() {
    return 0;
}
