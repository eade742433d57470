#include "platform/program/settingsdir.h"

#include "platform/windows/windir.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// Copies `source` to `target` whole, never replacing a file that is there (another copy of
// the program may start at the same moment): a temporary file hard-linked into place.
void CopyIfMissing(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string temp = (target.parent_path() / ".MERIDOLA.INI.XXXXXX").string();
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return;
    fchmod(fd, 0644); // whatever the umask
    bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    written = fsync(fd) == 0 && written;
    close(fd);
    if (written)
        (void)link(temp.c_str(), target.c_str());
    unlink(temp.c_str());
}

} // namespace

fs::path UserSettingsDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const fs::path config =
        (xdg != nullptr && xdg[0] == '/') ? fs::path(xdg) : HomeDirectory() / ".config";
    return (config / "meridola").lexically_normal();
}

fs::path ShippedIni(const fs::path& program_dir) {
    const fs::path beside = FindFileIgnoringCase(program_dir, kProgramIniName);
    if (EntryExists(beside))
        return beside;
    const fs::path installed =
        (program_dir / ".." / "share" / "meridola" / kProgramIniName).lexically_normal();
    if (EntryExists(installed))
        return installed;
    return {};
}

std::string SettingsDirectoryFor(const fs::path& program_dir) {
    // Only a folder that has its own MERIDOLA.INI keeps the files: an installed program's folder
    // is shared by every program of the system, even where it is writable (by root).
    if (EntryExists(FindFileIgnoringCase(program_dir, kProgramIniName)) &&
        access(program_dir.c_str(), W_OK) == 0)
        return WithSlash(program_dir.string());

    const fs::path user = UserSettingsDirectory();
    // The user's alone, as the Windows directory: whoever can enter it could hold the lock of
    // a settings file and stall every writer.
    CreatePrivateDirectory(user);
    // One made before under a lax umask is ours all the same: it is closed to others now.
    if (struct stat st{}; lstat(user.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                          st.st_uid == geteuid() && (st.st_mode & 077) != 0)
        chmod(user.c_str(), 0700);
    if (!EntryExists(FindFileIgnoringCase(user, kProgramIniName)))
        if (const fs::path shipped = ShippedIni(program_dir); !shipped.empty())
            CopyIfMissing(shipped, user / kProgramIniName);
    return WithSlash(user.string());
}

std::string SettingsDirectory() {
    static const std::string dir = SettingsDirectoryFor(ProgramDirectory());
    return dir;
}

std::string SettingsFile(const std::string& dir, const std::string& name) {
    return FindFileIgnoringCase(dir, name).string();
}

} // namespace platform
