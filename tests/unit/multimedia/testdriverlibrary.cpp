/*
 * Loads the recording driver into the test process, resolves its test exports and copies out the
 * calls it recorded; two free functions prepare the Windows directory a host reads. The
 * constructor must find the exports first, since Setup() and both Calls() go through those
 * pointers to state held inside the module.
 */
#include "tests/unit/multimedia/testdriverlibrary.h"

#include <dlfcn.h>
#include <fstream>
#include <stdexcept>

TestDriverLibrary::TestDriverLibrary(const std::filesystem::path& path) {
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr)
        throw std::runtime_error(std::string("cannot load the test driver: ") + dlerror());
    setup_ = reinterpret_cast<TestDriverSetupFn>(dlsym(module_, "TestDriverSetup"));
    count_ = reinterpret_cast<TestDriverCallCountFn>(dlsym(module_, "TestDriverCallCount"));
    at_ = reinterpret_cast<TestDriverCallAtFn>(dlsym(module_, "TestDriverCallAt"));
    if (setup_ == nullptr || count_ == nullptr || at_ == nullptr)
        throw std::runtime_error("the test driver lacks its test exports");
    // An image that is already in memory keeps its state when opened again, so old records are
    // cleared here.
    Setup(2);
}

TestDriverLibrary::~TestDriverLibrary() {
    dlclose(module_);
}

std::vector<TestDriverCall> TestDriverLibrary::Calls() const {
    std::vector<TestDriverCall> calls;
    // Copies each record, so the result stays valid after another Setup() or after the module is
    // closed.
    for (std::size_t i = 0; i < count_(); ++i)
        calls.push_back(*at_(i));
    return calls;
}

std::vector<TestDriverCall> TestDriverLibrary::Calls(char entry) const {
    std::vector<TestDriverCall> calls;
    for (const TestDriverCall& call : Calls())
        if (call.entry == entry)
            calls.push_back(call);
    return calls;
}

void WriteDriversSection(const std::filesystem::path& windir,
                         const std::vector<std::string>& entries) {
    std::ofstream out(windir / "SYSTEM.INI", std::ios::trunc);
    out << "[sndblst.drv]\nPort=220\n\n[drivers]\n";
    for (const std::string& entry : entries)
        out << entry << "\n";
}

void LinkSystemFile(const std::filesystem::path& windir, const std::string& name,
                    const std::filesystem::path& target) {
    std::filesystem::create_directories(windir / "SYSTEM");
    // create_symlink fails if the name exists, while removing a missing name is no error.
    std::filesystem::remove(windir / "SYSTEM" / name);
    std::filesystem::create_symlink(target, windir / "SYSTEM" / name);
}
