#pragma once
// One running program per Windows directory. The first instance listens on a socket of the
// abstract namespace whose name comes from the directory's canonical path; a later one connects,
// asks the first to come forward and learns that it must end. Nothing is written to disk, so
// nothing is left behind by a crash.
#include <filesystem>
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

    // True: this is the first instance, now listening. False: another instance of the same
    // user runs on this Windows directory and has been sent an activate request.
    bool Acquire();

    // The listening socket (readable when a later instance called), -1 when not listening.
    int ListenFd() const { return listen_fd_; }

    // Takes every pending call; true when one of them asked for activation. Never waits
    // long: a caller that connected but says nothing is given a moment, then dropped.
    bool TakeActivateRequest();

    // True while a first instance of `program` of this user listens for `windows_dir`. Asks
    // nothing of it: the call is closed at once, and the listener drops it.
    static bool Running(const std::string& program, const std::filesystem::path& windows_dir);

    // The abstract socket name (without its leading NUL) for `windows_dir`.
    static std::string SocketName(const std::string& program,
                                  const std::filesystem::path& windows_dir);

private:
    std::string name_;
    int listen_fd_ = -1;
};

} // namespace platform
