/*
 * Replaces a file by writing the new contents to a temporary, flushing it and renaming it over the
 * target, so that a reader finds either the old contents or the new. The two entry points differ
 * in how the temporary is named and opened, and share the step that completes it. A failure goes
 * to the caller's optional string and is also recorded under the target's path.
 */
#include "platform/windows/atomicfile.h"

#include "platform/windows/savefailures.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A write may take only part of the bytes, so the loop goes on from where it stopped; an
// interrupted call is repeated. An empty span succeeds without writing.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Fills the open temporary `fd` and renames `temp` over `path`; removes `temp` on failure.
bool Complete(int fd, const std::filesystem::path& temp, const std::filesystem::path& path,
              std::span<const std::uint8_t> bytes, std::string* reason) {
    // An existing file keeps its permissions, a new one is the user's to write and others' to
    // read; others never get to write one, whatever the umask or the old file's mode.
    struct stat old {};
    bool ok = WriteAll(fd, bytes);
    // The mask only takes bits away: an old 0600 stays 0600, and 0666 becomes 0644.
    const mode_t mode =
        stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 0644 : 0644;
    // Set before the rename, so the target never appears with the temporary's 0600. Unlike the
    // mode given to open, this one is not cut by the umask.
    ok = ok && fchmod(fd, mode) == 0;
    // The data must reach the disk before the name does, or a crash could leave the target's name
    // on an incomplete file.
    ok = ok && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // Runs after a failure too, so the descriptor does not leak; its error counts only if all went
    // well before.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok)
        return true;
    unlink(temp.c_str());
    const std::string why = std::strerror(error);
    if (reason)
        *reason = why;
    RecordSaveFailure(path.string(), why);
    return false;
}

// Reads errno, so it must directly follow the failed call.
bool Refuse(const std::filesystem::path& path, std::string* reason) {
    const std::string why = std::strerror(errno);
    if (reason)
        *reason = why;
    RecordSaveFailure(path.string(), why);
    return false;
}

} // namespace

// The temporary lies beside the target, hence on the same file system, as rename requires: "A.INI"
// is written as "A.INI.~" plus six random letters or digits.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* reason) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path.string() + ".~";
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return Complete(fd, name, path, bytes, reason);
        // Only a name already taken is worth another try; a missing folder or a denied permission
        // would fail for each name alike.
        if (errno != EEXIST)
            return Refuse(path, reason);
    }
    errno = EEXIST;
    return Refuse(path, reason);
}

// The caller picks the temporary, which must be on the target's file system. A leftover of that
// name is emptied and reused, but a symbolic link there is refused.
bool ReplaceFileContentsVia(const std::filesystem::path& path,
                            const std::filesystem::path& temp_path,
                            std::span<const std::uint8_t> bytes, std::string* reason) {
    const int fd =
        open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Refuse(path, reason);
    return Complete(fd, temp_path, path, bytes, reason);
}

// Follows links, so a link to a regular file counts; a missing file or a dangling link gives
// false.
bool IsRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace platform
