#include "platform/windows/windir.h"

#include "platform/windows/textcase.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// What a freshly installed system has in its SYSTEM/ folder.
constexpr std::array<std::string_view, 5> kSystemFiles{"AWEMAN.DLL", "awe32syn.drv", "quintaro.drv",
                                                       "midimon.drv", "midiports.drv"};

// The card's own synth is device 0, then QUINTARO, then the MIDI Monitor, then the ports of
// the ALSA sequencer and JACK, as many as there are.
constexpr std::string_view kSystemIni = "[sndblst.drv]\n"
                                        "Port=220\n"
                                        "\n"
                                        "[drivers]\n"
                                        "midi=awe32syn.drv\n"
                                        "midi1=quintaro.drv\n"
                                        "midi2=midimon.drv\n"
                                        "midi3=midiports.drv\n";

fs::path DefaultWindowsDirectory() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path data =
        (xdg != nullptr && xdg[0] == '/') ? fs::path(xdg) : HomeDirectory() / ".local" / "share";
    return data / "meridola" / "windows";
}

bool IsDanglingLink(const fs::path& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return stat(p.c_str(), &st) != 0 && errno == ENOENT;
}

bool Resolves(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Points `link` at `target`, replacing a dangling link in one step: the link is made under a
// temporary name and renamed over, so no other process ever sees the name missing.
void PlaceLink(const fs::path& target, const fs::path& link, bool replace) {
    if (!replace) {
        // Fails harmlessly when another process made it first.
        (void)symlink(target.c_str(), link.c_str());
        return;
    }
    fs::path temp = link;
    temp += ".new-" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) == 0 && rename(temp.c_str(), link.c_str()) != 0)
        unlink(temp.c_str());
}

// Writes SYSTEM.INI whole, without ever replacing one that exists (even one another process
// writes at the same moment): the text goes to a temporary file that is then hard-linked
// into place, which fails when the name is taken.
void WriteSystemIniIfMissing(const fs::path& dir) {
    const fs::path ini = dir / "SYSTEM.INI";
    if (EntryExists(ini))
        return;
    std::string temp = (dir / "SYSTEM.INI.XXXXXX").string();
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return;
    bool written =
        write(fd, kSystemIni.data(), kSystemIni.size()) == static_cast<ssize_t>(kSystemIni.size());
    // The user's alone, whatever the umask (mkstemp makes it 0600; said here, not assumed).
    fchmod(fd, 0600);
    written = fsync(fd) == 0 && written;
    close(fd);
    if (written)
        (void)link(temp.c_str(), ini.c_str());
    unlink(temp.c_str());
}

struct Cache {
    std::mutex mutex;
    bool valid = false;
    std::string key; // the environment the cached directory was found from
    fs::path dir;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// What decides the directory: $WINDIR, or when it is unset the variables of the default.
std::string EnvironmentKey() {
    auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    std::string windir = value("WINDIR");
    if (!windir.empty())
        return "W" + windir;
    return "D" + value("XDG_DATA_HOME") + '\0' + value("HOME");
}

} // namespace

void CreatePrivateDirectory(const fs::path& dir) {
    std::error_code ec;
    if (dir.has_parent_path())
        fs::create_directories(dir.parent_path(), ec);
    if (mkdir(dir.c_str(), 0700) == 0)
        chmod(dir.c_str(), 0700);
}

std::string UnsafeFolderReason(const fs::path& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return {};
    if (st.st_uid != geteuid())
        return dir.string() + ": belongs to user " + std::to_string(st.st_uid) +
               ", not to this user (" + std::to_string(geteuid()) + ")";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return dir.string() + ": other users can write to it (chmod go-w)";
    return {};
}

fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return fs::temp_directory_path();
}

fs::path SystemSourceDirectory() {
    // The drivers sit in system/ beside this library, installed or in a build tree (both have
    // one layout): found where the library was loaded from, so no build's path is built in.
    Dl_info info{};
    fs::path library;
    if (dladdr(reinterpret_cast<void*>(&SystemSourceDirectory), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] != '\0')
        library = info.dli_fname;
    else // not expected for a loaded object: the installed layout, from the program's folder
        library = fs::path(ProgramDirectory()) / ".." / "lib" / "meridola" / "libplatform.so";
    std::error_code ec;
    return (fs::absolute(library, ec).parent_path() / "system").lexically_normal();
}

void ProvisionWindowsDirectory(const fs::path& dir, const fs::path& system_source) {
    std::error_code ec;
    CreatePrivateDirectory(dir);
    const fs::path system = dir / "SYSTEM";
    // A directory that has its SYSTEM.INI is installed: what is missing there was taken out.
    const bool fresh = !EntryExists(dir / "SYSTEM.INI");
    if (fresh)
        CreatePrivateDirectory(system);
    const fs::path source = fs::absolute(system_source, ec).lexically_normal();
    for (std::string_view name : kSystemFiles) {
        const fs::path link = system / name;
        const fs::path target = source / name;
        if (IsDanglingLink(link)) {
            if (Resolves(target))
                PlaceLink(target, link, true);
        } else if (fresh && !EntryExists(link)) {
            PlaceLink(target, link, false);
        }
    }
    // Last, so that an interrupted provisioning is completed at the next start.
    if (fresh)
        WriteSystemIniIfMissing(dir);
}

void ProvisionWindowsDirectory(const fs::path& dir) {
    ProvisionWindowsDirectory(dir, SystemSourceDirectory());
}

fs::path WindowsDirectory() {
    Cache& cache = TheCache();
    std::string key = EnvironmentKey();
    std::lock_guard lock(cache.mutex);
    if (cache.valid && cache.key == key)
        return cache.dir;
    const char* env = std::getenv("WINDIR");
    fs::path dir = (env != nullptr && env[0] != '\0') ? fs::path(env) : DefaultWindowsDirectory();
    std::error_code ec;
    dir = fs::absolute(dir, ec).lexically_normal();
    if (!dir.has_filename() && dir != dir.root_path())
        dir = dir.parent_path(); // "/tmp/x/" and "/tmp/x" are one directory
    // Nothing is written into another's folder or one others can write to.
    if (UnsafeFolderReason(dir).empty())
        ProvisionWindowsDirectory(dir);
    cache.valid = true;
    cache.key = std::move(key);
    cache.dir = dir;
    return dir;
}

std::string WindowsDirectoryProblem() {
    const fs::path dir = WindowsDirectory();
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return dir.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return dir.string() + ": not a folder";
    if (access(dir.c_str(), R_OK | X_OK) != 0)
        return dir.string() + ": " + std::strerror(errno);
    if (std::string unsafe = UnsafeFolderReason(dir); !unsafe.empty())
        return unsafe;
    const fs::path ini = ResolveWindowsFile("SYSTEM.INI");
    const int fd = open(ini.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return ini.string() + ": " + std::strerror(errno);
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular ? std::string() : ini.string() + ": not a regular file";
}

fs::path SystemDirectory() {
    return WindowsDirectory() / "SYSTEM";
}

std::string ProgramDirectory() {
    static const std::string dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec)
            return std::string("./");
        std::string text = exe.parent_path().string();
        if (text.empty() || text.back() != '/')
            text += '/';
        return text;
    }();
    return dir;
}

fs::path FindFileIgnoringCase(const fs::path& dir, const std::string& name) {
    fs::path exact = dir / name;
    if (EntryExists(exact))
        return exact;
    // Windows file names match without regard to case; look for another spelling.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (EqualIgnoringCase(it->path().filename().string(), name))
            return it->path();
    return exact;
}

fs::path ResolveWindowsFile(const std::string& name) {
    if (name.find('/') == std::string::npos)
        return FindFileIgnoringCase(WindowsDirectory(), name);
    // A path names its folder as given; the file in it matches without regard to case.
    const fs::path path(name);
    if (!path.has_filename())
        return path;
    return FindFileIgnoringCase(path.parent_path(), path.filename().string());
}

bool EntryExists(const fs::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace platform
