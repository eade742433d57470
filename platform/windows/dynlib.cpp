#include "platform/windows/dynlib.h"

#include "platform/windows/windir.h"

#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

thread_local std::string last_error;

bool IsFile(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The places a bare module name is looked for, in the system's order.
fs::path FindModule(const std::string& name) {
    const fs::path places[] = {fs::path(ProgramDirectory()), SystemDirectory(), WindowsDirectory()};
    for (const fs::path& dir : places) {
        const fs::path candidate = FindFileIgnoringCase(dir, name);
        if (IsFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace

HMODULE LoadLibrary(const std::string& name) {
    if (name.empty()) {
        last_error = "no module name given";
        return nullptr;
    }
    fs::path path;
    if (name.find('/') != std::string::npos) {
        path = name;
    } else {
        // A module name without an extension is a library.
        const std::string file = name.find('.') == std::string::npos ? name + ".DLL" : name;
        path = FindModule(file);
        if (path.empty()) {
            last_error = file + ": not found in " + ProgramDirectory() + ", " +
                         SystemDirectory().string() + " or " + WindowsDirectory().string();
            return nullptr;
        }
    }
    // Loaded from where its file really lies: a module that SYSTEM/ only links to finds the
    // libraries installed beside it (its RUNPATH is relative to its own folder).
    std::error_code ec;
    if (fs::path real = fs::canonical(path, ec); !ec)
        path = real;
    dlerror();
    HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        last_error = why != nullptr ? why : path.string() + ": cannot be loaded";
        return nullptr;
    }
    last_error.clear();
    return module;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        last_error = "no module or no export name given";
        return nullptr;
    }
    // A symbol may legitimately be null; only dlerror tells a missing one apart.
    dlerror();
    void* address = dlsym(module, name);
    if (const char* why = dlerror(); why != nullptr) {
        last_error = why;
        return nullptr;
    }
    if (address == nullptr)
        last_error = std::string(name) + ": export is null";
    return address;
}

void FreeLibrary(HMODULE module) {
    if (module != nullptr)
        dlclose(module);
}

std::string LastLoadError() {
    return last_error;
}

} // namespace platform
