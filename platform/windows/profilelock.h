#pragma once
// How a writer of a profile file has it to itself: the file opened as a regular file only, and
// an advisory lock on it within a bounded wait.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace platform {

// Opens a settings file without blocking on a FIFO or a device in its place, and refuses
// anything but a regular file; -1 with `reason` (when given) set otherwise.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::string* reason);

// Holds the exclusive lock on the inode that is the file at `path` while it is held: a writer
// that waited on an inode someone else has since renamed over opens the new one and waits again.
class ExclusiveFileLock {
public:
    ExclusiveFileLock(const std::filesystem::path& path, bool create);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    bool missing() const { return missing_; }
    int fd() const { return fd_; }
    mode_t mode() const { return mode_; }
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    bool missing_ = false;
    mode_t mode_ = 0644;
    std::string reason_;
};

} // namespace platform
