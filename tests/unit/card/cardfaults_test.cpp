// The card's shared records under faults: a full disk, a FIFO in a record's place, a holder of
// the card's lock that died or stopped, another process between a mixer index and its data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/mixerchip.h"
#include "card/card.h"
#include "card/mappedfile.h"
#include "card/virtualcard.h"
#include "platform/windows/ports.h"
#include "platform/windows/windir.h"
#include "tests/support/testwindir.h"

#include <csignal>
#include <cstdlib>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const fs::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";
constexpr char kMagic[8] = {'T', 'E', 'S', 'T', 'R', 'E', 'C', '1'};
constexpr std::uint32_t kRecordSize = 256 * 1024;

// A child process that runs `body` and ends with its result; the parent gets its status.
template <typename Body> int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A tmpfs of `size_k` K mounted on a new folder for the test's lifetime; only root can mount.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int size_k) : dir_(testsupport::MakeTempFolder("smallfs")) {
        const std::string options = "size=" + std::to_string(size_k) + "k,mode=0700";
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
    bool mounted_ = false;
};

// Fills the file system of `dir` up to its last block.
void FillUp(const fs::path& dir) {
    FILE* f = std::fopen((dir / "filler").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
}

TEST(CardFaults, AFullDiskIsAReasonNotACrash) {
    SmallFileSystem small(512);
    if (!small.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root; the file size limit case covers it";
    const fs::path windir = small.path() / "windows";
    // Provisioned while there is room, then the disk is full.
    platform::ProvisionWindowsDirectory(windir, testsupport::BuiltSystemDir());
    FillUp(small.path());
    const char* old_windir = std::getenv("WINDIR");
    const std::string saved = old_windir ? old_windir : "";
    setenv("WINDIR", windir.c_str(), 1);
    std::string out, err;
    for (const char* command : {"status", "reset"}) {
        SCOPED_TRACE(command);
        out.clear();
        err.clear();
        EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {command}, &out, &err), 1);
        EXPECT_THAT(err, HasSubstr("cannot reserve"));
        EXPECT_THAT(err, HasSubstr("No space left on device"));
    }
    // A sequencer playing to QUINTARO on that card: the message is lost, and the player is told
    // so with the reason.
    const fs::path syx = testsupport::MakeTempFolder("fullsyx") / "mixer.syx";
    testsupport::WriteFile(syx, std::string("\xF0\x41\x57\x45\x33\x32M\x14\x08\x08\x1A"
                                            "\x1A\x0B\x05\x04\x00\xF7",
                                            17));
    EXPECT_EQ(testsupport::RunProgram(testsupport::BinDir() / "midiplay",
                                      {"-d", "Quintaro", syx.string()}, &out, &err),
              1);
    EXPECT_THAT(err, HasSubstr("the card cannot be reached"));
    EXPECT_THAT(err, HasSubstr("No space left on device"));
    fs::remove_all(syx.parent_path());
    if (old_windir)
        setenv("WINDIR", saved.c_str(), 1);
    else
        unsetenv("WINDIR");
}

TEST(CardFaults, ARecordThatCannotGrowIsRefusedWithItsReason) {
    // The file size limit stands in for a full disk where no file system can be mounted.
    testsupport::TempWindowsDirectory windir;
    const fs::path path = windir.file("limited.state");
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            card::MappedFile file(path, kMagic, 1, kRecordSize, nullptr);
            return 2;
        } catch (const std::runtime_error& e) {
            return std::string(e.what()).find(path.string()) != std::string::npos ? 0 : 3;
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(CardFaults, RecordsAreTheUsersAloneWhateverTheUmask) {
    testsupport::TempWindowsDirectory windir;
    const mode_t old = umask(0);
    { card::MappedFile file(windir.file("fresh.state"), kMagic, 1, kRecordSize, nullptr); }
    // A record left readable by an earlier version is closed to others too.
    testsupport::WriteFile(windir.file("old.state"), "");
    chmod(windir.file("old.state").c_str(), 0666);
    { card::MappedFile file(windir.file("old.state"), kMagic, 1, kRecordSize, nullptr); }
    umask(old);
    for (const char* name : {"fresh.state", "old.state"}) {
        struct stat st {};
        ASSERT_EQ(stat(windir.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        // Its blocks are there: nothing is left to fault on at the first store.
        EXPECT_GE(st.st_blocks * 512, static_cast<off_t>(kRecordSize)) << name;
    }
}

TEST(CardFaults, AFifoInTheRecordsPlaceIsRefusedAtOnce) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_EQ(mkfifo(windir.file(card::kStateFileName).c_str(), 0600), 0);
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("not a regular file"));
    EXPECT_TRUE(out.empty());
}

// Another local user's plants: a link in the card's place, a Windows directory others can
// write to or that is another's. Root's `awe32ctl status` writes through none of them.
TEST(CardFaults, ALinkInTheRecordsPlaceIsNeverWrittenThrough) {
    testsupport::TempWindowsDirectory windir;
    const fs::path victim = testsupport::MakeTempFolder("victim") / "shadow";
    testsupport::WriteFile(victim, "root:secret\n");
    ASSERT_EQ(symlink(victim.c_str(), windir.file(card::kStateFileName).c_str()), 0);
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("a symbolic link"));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(testsupport::ReadFile(victim), "root:secret\n");
    fs::remove_all(victim.parent_path());
}

TEST(CardFaults, AWindowsDirectoryThatIsNotTheUsersAloneIsRefusedWithTheReason) {
    struct Case {
        mode_t mode;
        bool other_owner;
        const char* reason;
    } cases[] = {{0777, false, "other users can write to it"},
                 {0770, false, "other users can write to it"},
                 {0700, true, "not to this user"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        testsupport::TempWindowsDirectory windir;
        chmod(windir.path().c_str(), c.mode);
        if (c.other_owner && (geteuid() != 0 || chown(windir.path().c_str(), 65534, 65534) != 0))
            continue; // only root can give a folder away
        std::string out, err;
        EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
        EXPECT_THAT(err, HasSubstr(c.reason));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(fs::exists(windir.file(card::kStateFileName)));
    }
}

// The synthesizer's record as awe32ctl cannot read it: a FIFO in its place, or its lock held
// by a stopped process. What it received is unknown, not nothing.
constexpr char kSynthRecord[] = "awe32-synth.state";

TEST(CardFaults, ASynthRecordThatCannotBeReadFailsTheStatus) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_EQ(mkfifo(windir.file(kSynthRecord).c_str(), 0600), 0);
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("the synthesizer's record cannot be read"));
    EXPECT_THAT(err, HasSubstr("not a regular file"));
    EXPECT_TRUE(out.empty());
}

TEST(CardFaults, ASynthRecordWhoseLockIsStuckFailsTheStatus) {
    testsupport::TempWindowsDirectory windir;
    std::string out, err;
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
    // The record's layout: the header, two counts, two indexes, the 32 messages kept.
    constexpr char kSynthMagic[8] = {'A', 'W', 'E', 'S', 'Y', 'N', 'T', 'H'};
    const auto size = static_cast<std::uint32_t>(sizeof(card::MappedHeader) + 8 + 8 + 4 + 4 + 128);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        card::MappedFile record(windir.file(kSynthRecord), kSynthMagic, 1, size, nullptr);
        record.Lock();
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char byte = 0;
    close(ready[1]);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("the synthesizer's record cannot be read"));
    EXPECT_THAT(err, HasSubstr("held by another process"));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

class CardLockTest : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    platform::PortBus& bus = card::Open();
    awe::CardPorts ports{bus};

    // A child that disables interrupts and then either dies or stays; returns its pid once it
    // holds the lock.
    pid_t HolderThat(bool dies) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            card::DisableInterrupts();
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            if (dies)
                _exit(0); // ends holding the lock
            for (;;)
                pause();
        }
        char byte = 0;
        close(ready[1]);
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        return child;
    }
};

TEST_F(CardLockTest, ALockLeftByADeadProcessIsRecovered) {
    awe::MixerSetMaster(ports, 5); // the card exists before the child maps it
    const pid_t child = HolderThat(true);
    waitpid(child, nullptr, 0);
    awe::MixerSetMaster(ports, 17);
    EXPECT_EQ(awe::MixerGetMaster(ports), 17);
    EXPECT_EQ(card::StateError(), "");
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
}

TEST_F(CardLockTest, ALockHeldByAStoppedProcessGivesAnErrorNotAWait) {
    awe::MixerSetMaster(ports, 5);
    const pid_t child = HolderThat(false);
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("held by another process"));
    EXPECT_TRUE(out.empty());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Its death frees the card for everyone.
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
}

TEST_F(CardLockTest, AnotherProcessNeverSplitsAMixerIndexFromItsData) {
    awe::MixerSetMaster(ports, 5);
    const std::uint8_t switches[] = {0x3C, 0x3D, 0x3E};
    std::uint8_t before[3];
    for (int i = 0; i < 3; ++i) {
        platform::InterruptsDisabled guard(bus);
        bus.Out8(card::kMixerIndexPort, switches[i]);
        before[i] = bus.In8(card::kMixerDataPort);
    }
    // One process sets levels while another reads every register, as `awe32ctl status` does.
    const pid_t writer = fork();
    if (writer == 0) {
        for (int i = 0; i < 200000; ++i)
            awe::MixerSetMaster(ports, static_cast<std::uint8_t>(i % 32));
        _exit(0);
    }
    int status = 0;
    while (waitpid(writer, &status, WNOHANG) == 0) {
        for (unsigned reg = 0x30; reg <= 0x47; ++reg) {
            platform::InterruptsDisabled guard(bus);
            bus.Out8(card::kMixerIndexPort, static_cast<std::uint8_t>(reg));
            (void)bus.In8(card::kMixerDataPort);
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < 3; ++i) {
        platform::InterruptsDisabled guard(bus);
        bus.Out8(card::kMixerIndexPort, switches[i]);
        EXPECT_EQ(bus.In8(card::kMixerDataPort), before[i]) << std::hex << +switches[i];
    }
}

} // namespace
