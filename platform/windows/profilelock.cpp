#include "platform/windows/profilelock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// How long a writer waits for another writer's lock: a writer stopped (Ctrl-Z) or hung while
// it holds it must not stop every other program for ever.
constexpr int kLockWaitMs = 3000;

// The exclusive lock within the bounded wait; false with errno EWOULDBLOCK when it stays taken.
bool LockWithin(int fd, int wait_ms) {
    const timespec pause{0, 2'000'000};
    for (int waited_ms = 0;; waited_ms += 2) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited_ms >= wait_ms) {
            errno = EWOULDBLOCK;
            return false;
        }
        nanosleep(&pause, nullptr);
    }
}

} // namespace

int OpenRegularFile(const fs::path& path, int flags, std::string* reason) {
    // A new settings file is the user's to write and others' to read, whatever the umask.
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        if (reason)
            *reason = "not a regular file";
        errno = EINVAL;
        return -1;
    }
    return fd;
}

ExclusiveFileLock::ExclusiveFileLock(const fs::path& path, bool create) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd_ = OpenRegularFile(path, O_RDONLY | (create ? O_CREAT : 0), &reason_);
        if (fd_ < 0) {
            missing_ = errno == ENOENT;
            return;
        }
        if (!LockWithin(fd_, kLockWaitMs)) {
            reason_ = errno == EWOULDBLOCK ? "locked by another program for more than " +
                                                 std::to_string(kLockWaitMs / 1000) + " s"
                                           : std::strerror(errno);
            break;
        }
        struct stat held, current;
        if (fstat(fd_, &held) == 0 && stat(path.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            mode_ = held.st_mode & 07777;
            return;
        }
        close(fd_);
        fd_ = -1;
        reason_ = "replaced by other writers too often";
    }
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace platform
