#include "banks/bankloadreason.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace banks {

namespace {

constexpr std::size_t kRiffHeaderBytes = 12; // "RIFF", size, form type

std::string CannotRead(const char* why) {
    return std::string("The file cannot be read: ") + why + ".";
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(const std::string& path)
        // Not blocking: a pipe named like a bank must not hang the window.
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string GroupedDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

std::string BankLoadReason(const std::string& path, std::int64_t free_k) {
    const OpenFile file(path);
    if (file.fd() < 0)
        return CannotRead(std::strerror(errno));
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return CannotRead(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return CannotRead(S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file");

    char header[kRiffHeaderBytes];
    const ssize_t got = ::read(file.fd(), header, sizeof header);
    if (got < 0)
        return CannotRead(std::strerror(errno));
    if (static_cast<std::size_t>(got) < sizeof header || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "sfbk", 4) != 0)
        return "The file is not a SoundFont.";

    // The samples take nearly all of a bank file: its size is what it needs of sound memory.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t needs_k = (size + 1023) / 1024;
    if (free_k >= 0 && needs_k > static_cast<std::uint64_t>(free_k))
        return "The file needs " + GroupedDigits(needs_k) + " K of sound memory; " +
               GroupedDigits(static_cast<std::uint64_t>(free_k)) + " K are free.";
    return {};
}

} // namespace banks
