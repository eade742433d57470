// Settings files under faults: a writer stopped while it holds the lock, a FIFO in a file's
// place, writers killed half-way, a full disk; and the list of files that could not be saved.
#include "platform/windows/atomicfile.h"
#include "platform/windows/profile.h"
#include "platform/windows/savefailures.h"
#include "tests/support/testwindir.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::GetPrivateProfileString;
using platform::SaveFailure;
using platform::TakeSaveFailures;
using platform::WritePrivateProfileString;
using testing::HasSubstr;
using testsupport::TempWindowsDirectory;

// Runs `body` in a child that is killed if it takes more than `seconds`: a test of "no hang"
// fails instead of hanging. Returns the body's exit code, or -signal.
template <typename Body> int WithinSeconds(unsigned seconds, Body body) {
    // The child works on a copy of the test's memory: signal handlers, limits and save failures it
    // changes stay with it, and only the exit code comes back.
    const pid_t child = fork();
    if (child == 0) {
        // The default action of SIGALRM ends the process, so a body that hangs is reported as
        // minus that signal's number, which differs from the 0 that callers expect.
        alarm(seconds);
        // _exit leaves without unwinding, so the child doesn't run the destructors of objects it
        // copied from the test, nor go on into the rest of the test. A true body gives 0, a false
        // one 1.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A process that holds the exclusive lock of `path` until it is killed, as a writer stopped
// with Ctrl-Z would.
class StoppedLockHolder {
public:
    // Returns only once the child has the lock: the child sends one byte after flock succeeds in
    // waiting for it, and the constructor blocks on the pipe until that byte arrives.
    explicit StoppedLockHolder(const fs::path& path) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Opened after the fork, so the child alone has the descriptor that carries the lock,
            // and its death releases it. A read-only descriptor is enough for flock, and O_CREAT
            // allows a path that doesn't exist yet.
            const int fd = open(path.c_str(), O_RDONLY | O_CREAT, 0644);
            flock(fd, LOCK_EX);
            (void)!write(ready[1], "x", 1);
            // The child must never return into the test body; it sleeps here until the destructor
            // kills it.
            for (;;)
                pause();
        }
        char byte;
        // With the parent's own write end closed, a child that dies early makes the read below
        // return 0 and the expectation fail, instead of blocking for ever.
        close(ready[1]);
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
    }
    ~StoppedLockHolder() {
        // SIGKILL can't be caught, and waiting for the child ensures that it has ended, and its
        // lock with it, before the next statement of the test runs.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// A directory is iterated in no particular order; sorting lets a test compare the result with a
// literal list.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh Windows directory, where bare names such as "SBWIN.INI" are looked up,
// and starts with an empty list of failures.
class ProfileFaults : public ::testing::Test {
protected:
    // The list belongs to the process, not to the test: taking it here drops what earlier tests
    // recorded, so the exact sizes checked below hold.
    void SetUp() override { TakeSaveFailures(); }
    TempWindowsDirectory windir;
};

// The value is written before the holder starts, because a writer needs the lock that the holder
// keeps. A reader that waited for it would be killed after 10 seconds and give a negative result
// instead of 0.
TEST_F(ProfileFaults, ReadersTakeNoLockAWriterCouldHold) {
    ASSERT_TRUE(WritePrivateProfileString("AWE32", "Treble", "7", "SBWIN.INI"));
    StoppedLockHolder holder(windir.file("SBWIN.INI"));
    EXPECT_EQ(
        WithinSeconds(
            10, [] { return GetPrivateProfileString("AWE32", "Treble", "", "SBWIN.INI") == "7"; }),
        0);
}

TEST_F(ProfileFaults, AWriterStoppedHoldingTheLockGivesLaterWritersAnError) {
    ASSERT_TRUE(WritePrivateProfileString("AWE32", "Treble", "7", "SBWIN.INI"));
    StoppedLockHolder holder(windir.file("SBWIN.INI"));
    // The lock stays held throughout this call, so it can only come back by giving up on the lock
    // and reporting false.
    EXPECT_FALSE(WritePrivateProfileString("AWE32", "Treble", "9", "SBWIN.INI"));
    const auto failures = TakeSaveFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, windir.file("SBWIN.INI").string());
    EXPECT_THAT(failures[0].reason, HasSubstr("locked by another program"));
    // The refused write changed nothing: the 7 from before is still there, and can be read while
    // the lock is held.
    EXPECT_EQ(GetPrivateProfileString("AWE32", "Treble", "", "SBWIN.INI"), "7");
}

TEST_F(ProfileFaults, AFifoInTheFilesPlaceIsRefusedAtOnceWithItsReason) {
    for (const char* name : {"SBWIN.INI", "SYSTEM.INI"}) {
        SCOPED_TRACE(name);
        // Clears the name first, since mkfifo fails if it exists: SYSTEM.INI comes with the
        // temporary directory, as the full listings further down show. Removing a name that isn't
        // there is no error.
        fs::remove(windir.file(name));
        ASSERT_EQ(mkfifo(windir.file(name).c_str(), 0600), 0);
        // Opening a FIFO normally blocks until something opens its other end, and nothing does
        // here. The read and the write are therefore tried in a child with a time limit; the read
        // must fall back to its default, "def".
        EXPECT_EQ(WithinSeconds(10,
                                [&] {
                                    return GetPrivateProfileString("A", "k", "def", name) ==
                                               "def" &&
                                           !WritePrivateProfileString("A", "k", "v", name);
                                }),
                  0);
        // The failure recorded in the child was lost with the child's memory, so the write is
        // repeated here to have the reason listed in this process.
        EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", name));
        const auto failures = TakeSaveFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].reason, "not a regular file");
        // lstat looks at the name itself, without opening it, so the check can't block on the
        // FIFO.
        struct stat st {};
        ASSERT_EQ(lstat(windir.file(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)); // left as it was
    }
}

TEST_F(ProfileFaults, TemporariesOfDeadWritersGoLiveOnesAndOtherFilesStay) {
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", windir.file("CARD.INI").string()));
    // Same name pattern as the live file below, with six characters after the tilde, but no
    // process holds its lock: that alone marks it as left by a dead writer. "longer1" has seven
    // characters and so doesn't match.
    testsupport::WriteFile(windir.file("CARD.INI.~dead01"), "[A]\nk=half");
    testsupport::WriteFile(windir.file("CARD.INI.backup"), "[A]\nk=mine");
    testsupport::WriteFile(windir.file("CARD.INI.~longer1"), "not ours: other length");
    testsupport::WriteFile(windir.file("CARD.INI.~live02"), "[A]\nk=being written");
    // The lock is what tells a temporary still being written from an abandoned one, so it has to
    // be held before the cleaning write starts.
    StoppedLockHolder live(windir.file("CARD.INI.~live02"));
    // The first write of this file by a later program clears what dead writers left.
    const std::string card_ini = windir.file("CARD.INI").string();
    // Done in a child because this process has already written CARD.INI once, above, and the
    // cleaning is expected of another process's first write.
    ASSERT_EQ(WithinSeconds(10, [&] { return WritePrivateProfileString("A", "k", "2", card_ini); }),
              0);
    // Only a superset is asked for, as the directory also holds entries of its own; the removed
    // name is therefore checked separately.
    EXPECT_THAT(Entries(windir.path()),
                testing::IsSupersetOf(
                    {"CARD.INI", "CARD.INI.backup", "CARD.INI.~longer1", "CARD.INI.~live02"}));
    EXPECT_THAT(Entries(windir.path()), testing::Not(testing::Contains("CARD.INI.~dead01")));
}

// Forty keys are stored first, then twelve writers rewrite the same file and are killed one after
// another. A write that wasn't all or nothing would show up as a missing or changed key, a
// leftover temporary as an extra entry.
TEST_F(ProfileFaults, WritersKilledHalfWayLoseNoKeyAndLeaveNothingBehind) {
    constexpr int kKeys = 40;
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(WritePrivateProfileString("Kept", "Key" + std::to_string(i), std::to_string(i),
                                              "SBWIN.INI"));
    // Writers of other keys, each killed at its own moment in the middle of its writes.
    constexpr int kWriters = 12;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t writer = fork();
        if (writer == 0) {
            // Has no end of its own: the writer rewrites its key until SIGKILL stops it, wherever
            // it then is.
            for (int i = 0;; ++i)
                WritePrivateProfileString("Busy", "W" + std::to_string(w), std::to_string(i),
                                          "SBWIN.INI");
        }
        // The delay grows by 700 microseconds a writer, from 1000 for the first to 1000 + 700 * 11
        // = 8700 for the last, to spread the kills over different points of a write.
        usleep(static_cast<useconds_t>(1000 + 700 * w));
        kill(writer, SIGKILL);
        // Waiting here means that one writer is gone before the next starts, so they never compete
        // for the lock.
        waitpid(writer, nullptr, 0);
    }
    // A later program's first write clears what they left.
    EXPECT_EQ(WithinSeconds(
                  10, [] { return WritePrivateProfileString("Later", "Done", "1", "SBWIN.INI"); }),
              0);
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(GetPrivateProfileString("Kept", "Key" + std::to_string(i), "", "SBWIN.INI"),
                  std::to_string(i));
    EXPECT_EQ(GetPrivateProfileString("Later", "Done", "", "SBWIN.INI"), "1");
    // The whole listing is compared, so a single forgotten temporary fails the test. SYSTEM and
    // SYSTEM.INI are part of the temporary directory.
    EXPECT_EQ(Entries(windir.path()),
              (std::vector<std::string>{"SBWIN.INI", "SYSTEM", "SYSTEM.INI"}));
}

TEST_F(ProfileFaults, AFileMarkedReadOnlyIsListedWithItsReason) {
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", "CONTROL.INI"));
    chmod(windir.file("CONTROL.INI").c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", "CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("A", "j", "3", "CONTROL.INI"));
    // Two writes failed, of k and of j, yet one entry is expected: the same file with the same
    // reason is listed once.
    EXPECT_EQ(TakeSaveFailures(), (std::vector<SaveFailure>{{windir.file("CONTROL.INI").string(),
                                                             "the file is marked read-only"}}));
    EXPECT_TRUE(TakeSaveFailures().empty()); // taken once
}

TEST_F(ProfileFaults, AFullDiskIsListedWithItsReason) {
    // Uses a real file system of 16 KiB, mounted over a temporary folder and filled up after the
    // settings file has been written once.
    const fs::path dir = testsupport::MakeTempFolder("fullprofile");
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const fs::path file = dir / "MERIDOLA.INI";
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", file.string()));
    {
        FILE* f = std::fopen((dir / "filler").c_str(), "w");
        std::vector<char> block(1024, 'x');
        // Flushing after each block brings the error out at once; otherwise stdio could accept
        // blocks into its buffer after the disk is full. The loop ends at the first block that
        // doesn't reach the file.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    // A value of 8192 bytes needs far more room than the filler left, since that stopped only when
    // not even 1024 more bytes would fit.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", std::string(8192, 'v'), file.string()));
    // The failures are taken and the mount is removed before the assertions, because a failing
    // ASSERT returns from the test and would skip the cleanup. MNT_DETACH detaches the mount even
    // if something in it is still in use.
    const auto failures = TakeSaveFailures();
    umount2(dir.c_str(), MNT_DETACH);
    fs::remove_all(dir);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].reason, "No space left on device");
}

TEST_F(ProfileFaults, AFileThatCannotGrowIsListedWithItsReason) {
    // The file size limit stands in for a full disk where no file system can be mounted.
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", "SBWIN.INI"));
    const std::string path = windir.file("SBWIN.INI").string();
    // The limit is set in a child since it applies to the whole process, and a lowered hard limit
    // can't be raised again without privilege.
    EXPECT_EQ(WithinSeconds(10,
                            [&] {
                                // By default SIGXFSZ kills a process that writes past its limit.
                                // Ignored, it lets the write fail with EFBIG instead, whose text
                                // is "File too large".
                                std::signal(SIGXFSZ, SIG_IGN);
                                // Soft and hard limit are both 4096 bytes, so the 8192-byte value
                                // can't fit in any file the child writes.
                                rlimit limit{4096, 4096};
                                setrlimit(RLIMIT_FSIZE, &limit);
                                const bool written = WritePrivateProfileString(
                                    "A", "k", std::string(8192, 'v'), "SBWIN.INI");
                                // Compared inside the child, where the failure was recorded; the
                                // parent's list stays empty.
                                return !written &&
                                       TakeSaveFailures() ==
                                           std::vector<SaveFailure>{{path, "File too large"}};
                            }),
              0);
    // The parent isn't limited and reads the file as it is on disk: still the old value, with no
    // half-written temporary beside it.
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", "SBWIN.INI"), "1");
    EXPECT_EQ(Entries(windir.path()),
              (std::vector<std::string>{"SBWIN.INI", "SYSTEM", "SYSTEM.INI"}));
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type, so the result
// compares directly with a mode such as 0644.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Others may read a settings or data file, never write it, whatever the umask or the mode the
// file had; a mode the user narrowed stays narrow.
TEST_F(ProfileFaults, FilesWrittenAreAtMost0644WhateverTheUmask) {
    auto profile = [](const fs::path& file) {
        return WritePrivateProfileString("A", "k", "1", file.string());
    };
    auto whole = [](const fs::path& file) {
        const std::uint8_t bytes[] = {1, 2, 3};
        return platform::ReplaceFileContents(file, bytes);
    };
    struct Case {
        const char* name;
        // A plain function pointer, so one table can hold both ways of writing; the unary plus in
        // the rows turns each captureless lambda into one.
        bool (*write)(const fs::path&);
        int old_mode; // -1: no file before
        // The expected mode is the old one cut down to 0644: 0666 gives 0644, while 0600 stays
        // 0600. A new file gets 0644.
        mode_t mode;
    } cases[] = {{"SBWIN.INI", +profile, -1, 0644},    {"CONTROL.INI", +profile, 0666, 0644},
                 {"SECRET.INI", +profile, 0600, 0600}, {"MIXER.DAT", +whole, -1, 0644},
                 {"REVERB.DAT", +whole, 0666, 0644},   {"CHORUS.DAT", +whole, 0600, 0600}};
    // With an umask of 0 nothing is masked out, so a file created with too wide a mode would show
    // it. The loop uses EXPECT, which doesn't return early, so the old umask is put back.
    const mode_t old_umask = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = windir.file(c.name);
        if (c.old_mode >= 0) {
            testsupport::WriteFile(file, "[A]\nk=0\n");
            chmod(file.c_str(), static_cast<mode_t>(c.old_mode));
        }
        EXPECT_TRUE(c.write(file));
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    umask(old_umask);
}

// In a folder others can write to, a link planted as SBWIN.INI would make the writer replace
// the file it names: nothing is written there.
TEST_F(ProfileFaults, AFolderOthersCanWriteToIsNotWrittenInto) {
    // The victim lies in a folder of its own, outside the Windows directory, so only the planted
    // link leads to it.
    const fs::path victim = testsupport::MakeTempFolder("victim") / "passwd";
    testsupport::WriteFile(victim, "root:x:0:0\n");
    ASSERT_EQ(symlink(victim.c_str(), windir.file("SBWIN.INI").c_str()), 0);
    chmod(windir.path().c_str(), 0777);
    EXPECT_FALSE(WritePrivateProfileString("AWE32", "Bass", "5", "SBWIN.INI"));
    // Narrowed again once the write has been tried, so the checks and the cleanup work on an
    // ordinary folder.
    chmod(windir.path().c_str(), 0700);
    EXPECT_EQ(testsupport::ReadFile(victim), "root:x:0:0\n");
    const auto failures = TakeSaveFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0].reason, HasSubstr("other users can write to it"));
    fs::remove_all(victim.parent_path());
}

// An empty list gives an empty text, without the heading. Otherwise the heading is followed by a
// blank line and one "file: reason" line for each failure, in the order given and with no newline
// at the end.
TEST(SaveFailures, DescribeNamesEachFileWithItsReason) {
    EXPECT_EQ(platform::DescribeSaveFailures({}), "");
    EXPECT_EQ(platform::DescribeSaveFailures({{"/p/MIXER.DAT", "No space left on device"},
                                              {"/w/SBWIN.INI", "Read-only file system"}}),
              "Settings could not be saved to these files; they keep what they held:\n"
              "\n/p/MIXER.DAT: No space left on device"
              "\n/w/SBWIN.INI: Read-only file system");
}

} // namespace
