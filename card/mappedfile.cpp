#include "card/mappedfile.h"

#include "platform/windows/windir.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card {

namespace {

constexpr std::uint32_t kReady = 0x52454459; // "REDY"

// How long a process waits for a record's lock before it takes the holder for stopped or hung.
constexpr int kLockWaitSeconds = 3;

std::runtime_error Failure(const std::string& what, const std::filesystem::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

void InitialiseLock(pthread_mutex_t* lock) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(lock, &attr);
    pthread_mutexattr_destroy(&attr);
}

// After a reboot the card is powered on again, and a lock left held by a process of the earlier
// boot could never be recovered: such a record is renewed.
void ReadBootId(char (&id)[40]) {
    std::memset(id, 0, sizeof id);
    int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = read(fd, id, sizeof id - 1);
    close(fd);
    for (ssize_t i = 0; i < n; ++i)
        if (id[i] == '\n')
            id[i] = '\0';
}

bool HeaderValid(const MappedHeader& h, const char (&magic)[8], std::uint32_t version,
                 std::uint32_t size, const char (&boot_id)[40]) {
    return std::memcmp(h.magic, magic, sizeof h.magic) == 0 && h.layout_version == version &&
           h.size == size && h.ready == kReady &&
           std::memcmp(h.boot_id, boot_id, sizeof boot_id) == 0;
}

// Holds an exclusive flock on the open file while the record is checked or created, so that
// two programs starting at once do not both initialise it.
// The wait is bounded as for the record's lock: a holder stopped half-way gives an error.
class FileLock {
public:
    FileLock(int fd, const std::filesystem::path& path) : fd_(fd) {
        const timespec pause{0, 10'000'000};
        for (int waited_ms = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; waited_ms += 10) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                break; // no locks on this file system: go on unguarded, as before
            if (waited_ms >= kLockWaitSeconds * 1000)
                throw std::runtime_error("cannot set up " + path.string() +
                                         ": another process has held it for more than " +
                                         std::to_string(kLockWaitSeconds) + " s");
            nanosleep(&pause, nullptr);
        }
    }
    ~FileLock() { flock(fd_, LOCK_UN); }

private:
    int fd_;
};

} // namespace

MappedFile::MappedFile(const std::filesystem::path& path, const char (&magic)[8],
                       std::uint32_t version, std::uint32_t size, void (*initialise)(void*))
    : path_(path), size_(size), initialise_(initialise) {
    if (size < sizeof(MappedHeader))
        throw std::invalid_argument("mapped record smaller than its header");
    // A folder another user can write to could hold a link or a file of theirs in the
    // record's place.
    if (const std::string unsafe = platform::UnsafeFolderReason(path.parent_path());
        !unsafe.empty())
        throw std::runtime_error("cannot use " + path.string() + ": its folder " + unsafe);
    // The card's files are the user's alone. O_NONBLOCK: a FIFO in its place is refused below
    // instead of blocking the open. O_NOFOLLOW: a link in its place is never written through.
    int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == ELOOP)
        throw std::runtime_error("cannot use " + path.string() +
                                 ": a symbolic link, not the card's file");
    if (fd < 0)
        throw Failure("cannot open", path, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw std::runtime_error("cannot use " + path.string() + ": not a regular file");
    }
    if (st.st_uid != geteuid()) {
        close(fd);
        throw std::runtime_error("cannot use " + path.string() + ": it belongs to another user");
    }
    if ((st.st_mode & 077) != 0)
        fchmod(fd, 0600);
    try {
        FileLock guard(fd, path);
        fstat(fd, &st);
        bool renew = st.st_size != static_cast<off_t>(size);
        if (renew && ftruncate(fd, size) != 0)
            throw Failure("cannot size", path, errno);
        // Every page gets its blocks now: a sparse record on a full disk would fault (SIGBUS)
        // at the first store into the mapping, far from any error check.
        if (const int error = posix_fallocate(fd, 0, size); error != 0)
            throw Failure("cannot reserve " + std::to_string(size) + " bytes for", path, error);
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            throw Failure("cannot map", path, errno);
        record_ = map;
        auto& h = header();
        char boot_id[40];
        ReadBootId(boot_id);
        if (renew || !HeaderValid(h, magic, version, size, boot_id)) {
            std::memset(record_, 0, size);
            std::memcpy(h.magic, magic, sizeof h.magic);
            std::memcpy(h.boot_id, boot_id, sizeof h.boot_id);
            h.layout_version = version;
            h.size = size;
            InitialiseLock(&h.lock);
            if (initialise_)
                initialise_(record_);
            __atomic_store_n(&h.ready, kReady, __ATOMIC_RELEASE);
        }
    } catch (...) {
        if (record_)
            munmap(record_, size);
        record_ = nullptr;
        close(fd);
        throw;
    }
    close(fd); // the mapping stays valid
}

MappedFile::~MappedFile() {
    if (record_)
        munmap(record_, size_);
}

bool MappedFile::Lock() {
    pthread_mutex_t* lock = &header().lock;
    int rc;
    if (stuck_.load(std::memory_order_relaxed)) {
        // The lock was not to be had a moment ago: ask again, but do not wait again.
        rc = pthread_mutex_trylock(lock);
    } else {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += kLockWaitSeconds;
        rc = pthread_mutex_clocklock(lock, CLOCK_MONOTONIC, &until);
    }
    if (rc == EOWNERDEAD) {
        // Its holder died; what it was doing was one register access, so the record is whole.
        pthread_mutex_consistent(lock);
        rc = 0;
    }
    stuck_.store(rc != 0, std::memory_order_relaxed);
    return rc == 0;
}

std::string MappedFile::LockError() const {
    return "the lock of " + path_.string() + " has been held by another process for more than " +
           std::to_string(kLockWaitSeconds) + " s";
}

MappedLock::MappedLock(MappedFile& file) : file_(file) {
    if (!file_.Lock())
        throw std::runtime_error(file_.LockError());
}

void MappedFile::Unlock() {
    pthread_mutex_unlock(&header().lock);
}

void MappedFile::Renew() {
    MappedLock guard(*this);
    const std::size_t head = sizeof(MappedHeader);
    std::memset(static_cast<char*>(record_) + head, 0, size_ - head);
    if (initialise_)
        initialise_(record_);
}

} // namespace card
