#include "platform/windows/singleinstance.h"

#include "platform/windows/windir.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::string_view kActivateRequest = "ACTIVATE\n";
// How long the first instance waits for a connected caller's request.
constexpr int kRequestWaitMs = 250;

std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

sockaddr_un AbstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the abstract namespace.
    const std::size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

// The abstract namespace is shared by every user of the machine: only calls from our own user
// count, and only a listener of our own user can turn us away.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool ReadRequest(int fd) {
    std::string received;
    char buffer[64];
    while (received.size() < kActivateRequest.size()) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kRequestWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received.compare(0, kActivateRequest.size(), kActivateRequest) == 0;
}

} // namespace

SingleInstance::SingleInstance(std::string program, fs::path windows_dir) {
    if (windows_dir.empty())
        windows_dir = WindowsDirectory();
    name_ = SocketName(program, windows_dir);
}

SingleInstance::~SingleInstance() {
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

std::string SingleInstance::SocketName(const std::string& program, const fs::path& windows_dir) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(windows_dir, ec);
    if (ec)
        canonical = fs::absolute(windows_dir, ec).lexically_normal();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a64(canonical.string())));
    return "meridola-single-instance/" + program + "/" + std::to_string(getuid()) + "/" + hash;
}

bool SingleInstance::Running(const std::string& program, const fs::path& windows_dir) {
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(SocketName(program, windows_dir), length);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return false;
    const bool running =
        connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        SameUser(client);
    close(client);
    return running;
}

bool SingleInstance::Acquire() {
    if (listen_fd_ >= 0)
        return true;
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(name_, length);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return true; // no sockets at all: better to run than to refuse
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            listen(fd, 8) == 0) {
            listen_fd_ = fd;
            return true;
        }
        close(fd);
        if (errno != EADDRINUSE)
            return true;
        // The name is taken: ask its owner to come forward.
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            return true;
        if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close(client);
            continue; // the owner just ended; try to take its place
        }
        if (!SameUser(client)) {
            close(client);
            return true; // someone else's socket does not stop us
        }
        (void)send(client, kActivateRequest.data(), kActivateRequest.size(), MSG_NOSIGNAL);
        close(client);
        return false;
    }
    return true;
}

bool SingleInstance::TakeActivateRequest() {
    if (listen_fd_ < 0)
        return false;
    bool activate = false;
    for (;;) {
        const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            break; // EAGAIN: nothing more pending
        }
        if (SameUser(client) && ReadRequest(client))
            activate = true;
        close(client);
    }
    return activate;
}

} // namespace platform
