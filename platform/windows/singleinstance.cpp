#include "platform/windows/singleinstance.h"

#include "platform/windows/windir.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A socket path that does not fit sockaddr_un gives no socket: the lock alone still holds.
bool SocketAddress(const fs::path& path, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    return true;
}

// The folder is ours, but a caller may still reach the socket through a fallback folder that
// is not: only calls from our own user count.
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

// A private folder of ours at `folder`, made when `create` and missing.
std::optional<fs::path> PrivateFolder(const fs::path& folder, bool create) {
    if (folder.empty() || !folder.is_absolute())
        return std::nullopt;
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!IsOwnPrivateFolder(folder))
        return std::nullopt;
    return folder;
}

// The folder of the locks for `windows_dir`: the user's runtime folder, else (every one of those
// is someone else's) a private folder of ours in the Windows directory itself.
std::optional<fs::path> LockFolder(const fs::path& windows_dir) {
    if (auto folder = UserRuntimeFolder())
        return folder;
    return PrivateFolder(windows_dir / (".meridola-" + std::to_string(getuid())), true);
}

fs::path CanonicalWindowsDirectory(fs::path windows_dir) {
    if (windows_dir.empty())
        windows_dir = WindowsDirectory();
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(windows_dir, ec);
    if (ec)
        canonical = fs::absolute(windows_dir, ec).lexically_normal();
    return canonical;
}

// Whether someone holds the lock on the open file `fd`; asked without taking it.
bool LockHeld(int fd) {
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

} // namespace

bool IsOwnPrivateFolder(const fs::path& folder) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::optional<fs::path> UserRuntimeFolder() {
    const std::string uid = std::to_string(getuid());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        if (auto folder = PrivateFolder(runtime, false))
            return folder;
    if (auto folder = PrivateFolder("/run/user/" + uid, false))
        return folder;
    return PrivateFolder("/tmp/meridola-" + uid, true);
}

SingleInstance::SingleInstance(std::string program, fs::path windows_dir) {
    const fs::path canonical = CanonicalWindowsDirectory(std::move(windows_dir));
    key_ = Key(program, canonical);
    folder_ = LockFolder(canonical).value_or(fs::path());
}

SingleInstance::~SingleInstance() {
    if (listen_fd_ >= 0) {
        // Still under the lock: no later instance has bound its own socket there yet.
        unlink((folder_ / (key_ + ".sock")).c_str());
        close(listen_fd_);
    }
    if (lock_fd_ >= 0)
        close(lock_fd_); // the lock goes with it; the file stays, holding nothing
}

std::string SingleInstance::Key(const std::string& program, const fs::path& windows_dir) {
    char hash[17];
    std::snprintf(
        hash, sizeof hash, "%016llx",
        static_cast<unsigned long long>(Fnv1a64(CanonicalWindowsDirectory(windows_dir).string())));
    return program + "-" + hash;
}

bool SingleInstance::Running(const std::string& program, const fs::path& windows_dir) {
    const fs::path canonical = CanonicalWindowsDirectory(windows_dir);
    const auto folder = LockFolder(canonical);
    if (!folder)
        return false;
    const fs::path lock = *folder / (Key(program, canonical) + ".lock");
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = LockHeld(fd);
    close(fd);
    return held;
}

bool SingleInstance::Acquire() {
    if (lock_fd_ >= 0)
        return true;
    // No folder of ours anywhere: nothing can be locked safely, and refusing to run would let
    // anyone who fills those places stop us.
    if (folder_.empty())
        return true;
    const fs::path lock = folder_ / (key_ + ".lock");
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = fcntl(fd, F_OFD_SETLK, &whole) == 0;
    if (!locked && errno != EAGAIN && errno != EACCES) {
        close(fd);
        return true; // a file system without locks
    }
    sockaddr_un address{};
    socklen_t length = 0;
    const bool has_socket = SocketAddress(folder_ / (key_ + ".sock"), address, length);
    if (!locked) {
        close(fd);
        // Held: ask its owner to come forward. An owner still starting, or one that never
        // takes its calls, is simply not asked.
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (has_socket && client >= 0 &&
            connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            SameUser(client))
            (void)send(client, kActivateRequest.data(), kActivateRequest.size(), MSG_NOSIGNAL);
        if (client >= 0)
            close(client);
        return false;
    }
    lock_fd_ = fd;
    if (!has_socket)
        return true;
    // Ours now: a socket left there by an instance that crashed is taken away.
    unlink(address.sun_path);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return true;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        listen(listener, 8) == 0)
        listen_fd_ = listener;
    else
        close(listener);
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
