#pragma once
// One running program per Windows directory. The first instance holds a lock on a file in a
// folder only its user can enter, named after the program and the directory's canonical path;
// a later one finds the lock held, asks the first to come forward through a socket beside the
// lock and learns that it must end. The lock goes with its process, however it ends: a file
// left behind by a crash holds nothing. Another user can neither take the name nor fake it.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class SingleInstance {
public:
    // program: which program the rule is for ("MERIDOLA"); windows_dir: empty means
    // WindowsDirectory().
    explicit SingleInstance(std::string program = "MERIDOLA",
                            std::filesystem::path windows_dir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True: this is the first instance, now holding the lock and listening. False: another
    // instance of the same user runs on this Windows directory and has been sent an activate
    // request.
    bool Acquire();

    // The listening socket (readable when a later instance called), -1 when not listening.
    int ListenFd() const { return listen_fd_; }

    // Takes every pending call; true when one of them asked for activation. Never waits
    // long: a caller that connected but says nothing is given a moment, then dropped.
    bool TakeActivateRequest();

    // True while an instance of `program` of this user holds the lock for `windows_dir`.
    // Takes nothing and asks nothing of it.
    static bool Running(const std::string& program, const std::filesystem::path& windows_dir);

    // The name of the lock (and of its socket) for `windows_dir`: the program and a hash of the
    // directory's canonical path.
    static std::string Key(const std::string& program, const std::filesystem::path& windows_dir);

private:
    std::filesystem::path folder_;
    std::string key_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
};

// True when `folder` is a folder (not a link to one) of this user that no one else may enter
// or change: mode 0700 or stricter.
bool IsOwnPrivateFolder(const std::filesystem::path& folder);

// Where this user's locks live: $XDG_RUNTIME_DIR when it is a private folder of ours, else
// /run/user/UID when it is one (a program started outside the session finds the same), else
// /tmp/meridola-UID, made with mode 0700 and checked. Nothing when none of them is safe.
std::optional<std::filesystem::path> UserRuntimeFolder();

} // namespace platform
