#pragma once
// The one way the background programs (the sound engine, the MIDI bridge) start detached.
//
// `--detach` forks at once. The second process makes a session of its own, keeps none of its
// starter's descriptors but the standard streams, and goes on starting; the first process
// waits until the second is ready (it holds its single-instance lock) and ends with 0, or
// prints the second's reason for not starting and ends with 1. So `out=$(midibridge
// --detach)` returns once the bridge runs, and a starter hears "started" only for a program
// that did start. Without `--detach` Ready() and Fail() just report.
#include <string>

namespace programs {

class DaemonStart {
public:
    // `program` names the program in its messages.
    explicit DaemonStart(std::string program) : program_(std::move(program)) {}
    DaemonStart(const DaemonStart&) = delete;
    DaemonStart& operator=(const DaemonStart&) = delete;

    // Forks; returns in the second process only. False when it cannot fork (the first
    // process goes on, undetached).
    bool Detach();
    bool detached() const { return report_fd_ >= 0 || ready_; }

    // The program is up: the first process may end. Standard streams go to /dev/null.
    void Ready();
    // The program cannot start: `reason` reaches the first process (or standard error) and
    // the returned exit code 1 is the program's.
    int Fail(const std::string& reason);

private:
    std::string program_;
    int report_fd_ = -1; // the second process's end of the pipe to the first
    bool ready_ = false;
};

} // namespace programs
