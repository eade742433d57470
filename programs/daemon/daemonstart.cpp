/*
 * Starts a program in the background while the first process waits on a pipe to learn how that
 * went. After a successful fork Detach returns only in the second process; the first stays in
 * AwaitSecond and exits from there. The second holds the write end in report_fd_ until Ready or
 * Fail sends a word and closes it.
 */
#include "programs/daemon/daemonstart.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace programs {
namespace {

// Every descriptor from 3 up but `keep`.
void CloseInherited(int keep) {
    // With keep 5 this closes 3 to 4 and the next call 6 upwards; with 3 only the next call is
    // needed.
    if (keep > 3)
        close_range(3, static_cast<unsigned>(keep - 1), 0);
    close_range(static_cast<unsigned>(keep > 2 ? keep + 1 : 3), ~0u, 0);
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    // A write may take only part of the text or be interrupted, so it goes on from what was done.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The first process: waits for the second's word. "\n" alone is ready; anything else is the
// reason it did not start; nothing at all means it ended before it was ready.
[[noreturn]] void AwaitSecond(int fd, const std::string& program) {
    // Reads to the end of the pipe, so a reason arriving in pieces is joined.
    std::string word;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        word.append(buffer, static_cast<std::size_t>(n));
    }
    // _exit skips exit handlers and buffers that the fork duplicated in both processes.
    if (word == "\n")
        _exit(0);
    if (word.empty())
        word = "it ended before it was ready\n";
    std::fprintf(stderr, "%s: %s", program.c_str(), word.c_str());
    _exit(1);
}

} // namespace

bool DaemonStart::Detach() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child > 0) {
        // While this copy of the write end stayed open, the read would never see the pipe's end.
        close(fds[1]);
        AwaitSecond(fds[0], program_);
    }
    close(fds[0]);
    report_fd_ = fds[1];
    setsid();
    CloseInherited(report_fd_);
    if (const int null = open("/dev/null", O_RDONLY); null >= 0) {
        dup2(null, STDIN_FILENO);
        // If standard input was closed, open may return 0 itself, which must then stay open.
        if (null != STDIN_FILENO)
            close(null);
    }
    return true;
}

void DaemonStart::Ready() {
    if (report_fd_ < 0)
        return;
    WriteAll(report_fd_, "\n");
    close(report_fd_);
    report_fd_ = -1;
    // Keeps detached() true now that report_fd_ is -1.
    ready_ = true;
    if (const int null = open("/dev/null", O_RDWR); null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
}

int DaemonStart::Fail(const std::string& reason) {
    if (report_fd_ >= 0) {
        WriteAll(report_fd_, reason + "\n");
        close(report_fd_);
        report_fd_ = -1;
    } else {
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), reason.c_str());
    }
    return 1;
}

} // namespace programs
