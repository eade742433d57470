// The detached start of the background programs: the first process ends only once the second
// is ready, with 0, or with 1 and the second's reason; and it keeps none of the streams of
// its starter, so `out=$(program --detach)` returns while the program runs on.
#include "programs/daemon/daemonstart.h"

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Started {
    int exit_code = -1;
    std::string out;         // what reached the starter's standard output before it closed
    std::string err;         // what reached the starter's standard error
    bool out_closed = false; // standard output reached its end while the second still ran
};

// Reads `fd` to its end, waiting at most `ms` for each piece. False when it did not end.
bool ReadToEnd(int fd, std::string& text, int ms) {
    char buffer[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return n == 0;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Starts a "program" that detaches and then does `second` (which returns its exit code); the
// second process then lives on for `linger_ms` with whatever streams it has.
Started Start(const std::function<int(programs::DaemonStart&)>& second, int linger_ms) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t first = fork();
    if (first == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        programs::DaemonStart start("prog");
        if (!start.Detach())
            _exit(99);
        const int code = second(start);
        usleep(static_cast<useconds_t>(linger_ms) * 1000);
        _exit(code);
    }
    close(out[1]);
    close(err[1]);
    Started result;
    int status = 0;
    waitpid(first, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out_closed = ReadToEnd(out[0], result.out, 2000);
    ReadToEnd(err[0], result.err, 2000);
    close(out[0]);
    close(err[0]);
    return result;
}

TEST(DaemonStart, TheStarterEndsWithZeroOnceTheProgramIsReadyAndKeepsNoneOfItsStreams) {
    // The second lingers far longer than the starter waits for its output to end.
    const Started started = Start(
        [](programs::DaemonStart& start) {
            start.Ready();
            return 0;
        },
        10'000);
    EXPECT_EQ(started.exit_code, 0);
    EXPECT_TRUE(started.out_closed);
    EXPECT_EQ(started.err, "");
}

TEST(DaemonStart, AProgramThatCannotStartFailsItsStarterWithTheReason) {
    struct Case {
        const char* name;
        std::function<int(programs::DaemonStart&)> second;
        const char* reason;
    };
    const Case cases[] = {
        {"refused",
         [](programs::DaemonStart& start) { return start.Fail("a bridge already runs"); },
         "prog: a bridge already runs\n"},
        {"ended before ready", [](programs::DaemonStart&) { return 3; },
         "prog: it ended before it was ready\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Started started = Start(c.second, 0);
        EXPECT_EQ(started.exit_code, 1);
        EXPECT_EQ(started.err, c.reason);
    }
}

TEST(DaemonStart, WithoutDetachAFailureIsPrintedAndReadyDoesNothing) {
    programs::DaemonStart start("prog");
    start.Ready();
    testing::internal::CaptureStderr();
    EXPECT_EQ(start.Fail("no port"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: no port\n");
}

} // namespace
