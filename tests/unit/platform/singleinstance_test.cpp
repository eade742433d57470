/*
 * Checks that one process at a time can be the instance for a given name and Windows directory,
 * and that a refused second one asks the first to come forward. Locks have to be tried from
 * separate processes, so the tests fork children and learn the outcome from exit codes or pipes.
 * Acquire takes the lock and opens a socket; a later caller is refused and leaves a request there,
 * which the first sees as a readable ListenFd and collects with TakeActivateRequest. The last
 * tests cover the folder the lock lives in, which must be private to the user.
 */
#include "platform/windows/singleinstance.h"
#include "tests/support/testwindir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;
using testsupport::TempWindowsDirectory;

namespace {

// Starts a second process on $WINDIR (as set now) that tries to become the instance;
// returns its exit code: 0 refused, 1 acquired.
int SecondProcessAcquires() {
    // The child inherits the environment, so the directory made current last is the one it
    // competes for.
    const pid_t child = fork();
    if (child == 0) {
        SingleInstance second;
        _exit(second.Acquire() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died from a signal gives -1, which matches neither expected answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// poll returns 0 on a timeout and -1 on an error, so both count as not readable. A timeout of 0
// only looks and doesn't wait.
bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 1;
}

TEST(SingleInstance, SecondOnSameWindowsDirectoryIsRefusedAndActivatesFirst) {
    TempWindowsDirectory windir;
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    ASSERT_GE(first.ListenFd(), 0);
    // Also shows that asking with no caller waiting returns at once rather than blocking.
    EXPECT_FALSE(first.TakeActivateRequest()); // nobody called yet

    EXPECT_EQ(SecondProcessAcquires(), 0);
    // The wait makes sure that the request has arrived before it is taken; 5000 ms is only the
    // upper bound.
    ASSERT_TRUE(WaitReadable(first.ListenFd(), 5000));
    EXPECT_TRUE(first.TakeActivateRequest());
    EXPECT_FALSE(first.TakeActivateRequest()); // one call, one request
}

TEST(SingleInstance, DifferentWindowsDirectoriesBothAcquire) {
    TempWindowsDirectory one;
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    {
        // While this object lives, the second process sees its directory as the Windows directory,
        // so the two don't meet.
        TempWindowsDirectory two;
        EXPECT_EQ(SecondProcessAcquires(), 1);
    }
    // The second process got its own lock and so had no reason to call the first.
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

// "SYSTEM/.." leads back to the directory itself, so both spellings must give one key; otherwise
// two instances could run on the same directory. A different folder or a different name gives a
// different key.
TEST(SingleInstance, NameFollowsTheCanonicalPath) {
    TempWindowsDirectory windir;
    const auto& dir = windir.path();
    EXPECT_EQ(SingleInstance::Key("MERIDOLA", dir),
              SingleInstance::Key("MERIDOLA", dir / "SYSTEM" / ".."));
    EXPECT_NE(SingleInstance::Key("MERIDOLA", dir),
              SingleInstance::Key("MERIDOLA", dir / "SYSTEM"));
    EXPECT_NE(SingleInstance::Key("MERIDOLA", dir), SingleInstance::Key("X", dir));
}

// A process of its own that takes the lock and keeps it until its pipe closes; it ends
// without cleaning up when `crash` (what a killed instance leaves behind).
pid_t HolderProcess(bool crash, int& keep_fd) {
    // ready carries the child's answer to the parent; keep carries no data, and its closing tells
    // the child to end.
    int ready[2], keep[2];
    if (pipe(ready) != 0 || pipe(keep) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // The child has to drop its own copy of the write end, or its read on keep would never see
        // the end of the pipe.
        close(keep[1]);
        // Allocated and never deleted, so no destructor releases the lock or removes the files:
        // the process's end alone must do.
        auto* held = new SingleInstance("HOLDER");
        const char answer = held->Acquire() ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        if (crash)
            _exit(0);
        // Blocks while the parent keeps its end open; once that is closed, read returns 0 and the
        // child exits.
        char byte;
        (void)!read(keep[0], &byte, 1);
        _exit(0);
    }
    // Without this, a child that died before answering would leave the parent blocked in the read
    // below.
    close(ready[1]);
    close(keep[0]);
    char answer = 0;
    const bool told = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    // The caller owns this descriptor and ends a waiting holder by closing it.
    keep_fd = keep[1];
    return told ? child : -1;
}

TEST(SingleInstance, ALockHeldByAnotherProcessIsFoundHeldAndFreedWithIt) {
    TempWindowsDirectory windir;
    int keep = -1;
    const pid_t holder = HolderProcess(false, keep);
    ASSERT_GT(holder, 0);
    EXPECT_TRUE(SingleInstance::Running("HOLDER", windir.path()));
    {
        SingleInstance second("HOLDER");
        EXPECT_FALSE(second.Acquire());
    }
    // Must come before waitpid: the holder is waiting for this end to close, so the other order
    // would never finish.
    close(keep);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(SingleInstance::Running("HOLDER", windir.path()));
    SingleInstance after("HOLDER");
    EXPECT_TRUE(after.Acquire());
}

TEST(SingleInstance, TheLockAndSocketLeftByADeadProcessHoldNothing) {
    TempWindowsDirectory windir;
    int keep = -1;
    const pid_t holder = HolderProcess(true, keep);
    ASSERT_GT(holder, 0);
    // The holder is certainly gone after this, so what follows meets only what it left on disk.
    waitpid(holder, nullptr, 0);
    close(keep);
    EXPECT_FALSE(SingleInstance::Running("HOLDER", windir.path()));
    SingleInstance next("HOLDER");
    // A lock ends with its process even if its file remains, so the file's mere existence mustn't
    // refuse a new instance.
    ASSERT_TRUE(next.Acquire());
    EXPECT_GE(next.ListenFd(), 0) << "the stale socket was not replaced";
    EXPECT_TRUE(SingleInstance::Running("HOLDER", windir.path()));
}

TEST(IsOwnPrivateFolder, OnlyAFolderOfOursThatNoOneElseMayEnter) {
    TempWindowsDirectory windir;
    const auto base = windir.path();
    struct Case {
        const char* name;
        mode_t mode;
        bool private_folder;
    };
    const Case cases[] = {{"owner-only", 0700, true},
                          {"owner-read", 0500, true},
                          {"group-reads", 0750, false},
                          {"all-write", 0777, false}};
    for (const Case& c : cases) {
        const auto folder = base / c.name;
        // mkdir's mode is cut by the umask, so chmod sets the exact one. The owner's bits don't
        // matter, 0500 passes as well as 0700, but a single bit for the group, as in 0750, is
        // enough to fail.
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        EXPECT_EQ(platform::IsOwnPrivateFolder(folder), c.private_folder) << c.name;
    }
    // A link to a private folder could be turned to another one at any time.
    std::filesystem::create_directory_symlink(base / "owner-only", base / "link");
    EXPECT_FALSE(platform::IsOwnPrivateFolder(base / "link"));
    testsupport::WriteFile(base / "file", "");
    EXPECT_FALSE(platform::IsOwnPrivateFolder(base / "file"));
    // Only root can give a folder away. Its mode stays 0700, so the changed owner is the only
    // reason for the refusal.
    if (getuid() == 0) {
        ASSERT_EQ(chown((base / "owner-only").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::IsOwnPrivateFolder(base / "owner-only")) << "someone else's";
    }
}

TEST(UserRuntimeFolder, TakesXdgRuntimeDirOnlyWhenItIsPrivate) {
    TempWindowsDirectory windir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer; the pointer itself is used later
    // only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    const auto open_folder = windir.path() / "open";
    const auto private_folder = windir.path() / "private";
    mkdir(open_folder.c_str(), 0755);
    // Makes sure others can enter the folder even under a strict umask, which would have made
    // mkdir's folder private.
    chmod(open_folder.c_str(), 0755);
    mkdir(private_folder.c_str(), 0700);

    setenv("XDG_RUNTIME_DIR", private_folder.c_str(), 1);
    EXPECT_EQ(platform::UserRuntimeFolder(), private_folder);
    setenv("XDG_RUNTIME_DIR", open_folder.c_str(), 1);
    // A folder that isn't private is passed over without an error: another one is returned, and it
    // must meet the same condition.
    const auto fallback = platform::UserRuntimeFolder();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_NE(*fallback, open_folder);
    EXPECT_TRUE(platform::IsOwnPrivateFolder(*fallback));
    {
        // The lock lives there, not in the open folder.
        SingleInstance first("PLACE");
        ASSERT_TRUE(first.Acquire());
        // The lock file is named after the key, which covers the name and the Windows directory,
        // so instances for several directories can share one runtime folder.
        EXPECT_TRUE(std::filesystem::exists(
            *fallback / (SingleInstance::Key("PLACE", windir.path()) + ".lock")));
        EXPECT_TRUE(std::filesystem::is_empty(open_folder));
    }
    // Restored after the inner block, so the instance is released while the variable still has the
    // value it was acquired under.
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
