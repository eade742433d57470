#include "card/mappedfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card {

namespace {

constexpr std::uint32_t kReady = 0x52454459; // "REDY"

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
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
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
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    {
        FileLock guard(fd);
        struct stat st {};
        fstat(fd, &st);
        bool renew = st.st_size != static_cast<off_t>(size);
        if (renew && ftruncate(fd, size) != 0) {
            close(fd);
            throw std::runtime_error("cannot size " + path.string());
        }
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            close(fd);
            throw std::runtime_error("cannot map " + path.string() + ": " + std::strerror(errno));
        }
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
    }
    close(fd); // the mapping stays valid
}

MappedFile::~MappedFile() {
    if (record_)
        munmap(record_, size_);
}

void MappedFile::Lock() {
    int rc = pthread_mutex_lock(&header().lock);
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(&header().lock);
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
