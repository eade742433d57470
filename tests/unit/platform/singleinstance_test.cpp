#include "platform/windows/singleinstance.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;
using testsupport::TempWindowsDirectory;

namespace {

// Starts a second process on $WINDIR (as set now) that tries to become the instance;
// returns its exit code: 0 refused, 1 acquired.
int SecondProcessAcquires() {
    const pid_t child = fork();
    if (child == 0) {
        SingleInstance second;
        _exit(second.Acquire() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 1;
}

TEST(SingleInstance, SecondOnSameWindowsDirectoryIsRefusedAndActivatesFirst) {
    TempWindowsDirectory windir;
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    ASSERT_GE(first.ListenFd(), 0);
    EXPECT_FALSE(first.TakeActivateRequest()); // nobody called yet

    EXPECT_EQ(SecondProcessAcquires(), 0);
    ASSERT_TRUE(WaitReadable(first.ListenFd(), 5000));
    EXPECT_TRUE(first.TakeActivateRequest());
    EXPECT_FALSE(first.TakeActivateRequest()); // one call, one request
}

TEST(SingleInstance, DifferentWindowsDirectoriesBothAcquire) {
    TempWindowsDirectory one;
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    {
        TempWindowsDirectory two;
        EXPECT_EQ(SecondProcessAcquires(), 1);
    }
    EXPECT_FALSE(WaitReadable(first.ListenFd(), 0));
}

TEST(SingleInstance, ReleasedWhenTheFirstEnds) {
    TempWindowsDirectory windir;
    {
        SingleInstance first;
        ASSERT_TRUE(first.Acquire());
    }
    EXPECT_EQ(SecondProcessAcquires(), 1);
}

TEST(SingleInstance, NameFollowsTheCanonicalPath) {
    TempWindowsDirectory windir;
    const auto& dir = windir.path();
    EXPECT_EQ(SingleInstance::SocketName("MERIDOLA", dir),
              SingleInstance::SocketName("MERIDOLA", dir / "SYSTEM" / ".."));
    EXPECT_NE(SingleInstance::SocketName("MERIDOLA", dir),
              SingleInstance::SocketName("MERIDOLA", dir / "SYSTEM"));
    EXPECT_NE(SingleInstance::SocketName("MERIDOLA", dir), SingleInstance::SocketName("X", dir));
}

} // namespace
