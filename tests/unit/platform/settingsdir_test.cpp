/*
 * Checks which folder the program keeps its settings in and how a file is found there whatever the
 * case of its name. Each test builds a small installation under a temporary root, points
 * XDG_CONFIG_HOME into it and calls the platform functions on its bin folder. An INI beside the
 * program keeps the settings there if that folder can be written to; otherwise they go to the
 * user's folder, which is created and given a copy of an available INI unless it already has one.
 * The environment and the umask belong to the whole process, so tests that change them put them
 * back.
 */
#include "platform/program/settingsdir.h"
#include "tests/support/testwindir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::MakeTempFolder;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Copies are compared with this exact text, so a test can tell which INI was the source.
constexpr const char* kShipped = "[Reverb parameters]\nP1=Pre-delay\n";

// A prefix laid out as the package installs it (bin/, share/meridola/MERIDOLA.INI), and a
// configuration home of the test's own.
class SettingsFolder : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialized
    // in order of declaration.
    fs::path root = MakeTempFolder("settingsdir");
    fs::path bin = root / "usr" / "bin";
    fs::path shared = root / "usr" / "share" / "meridola";
    // Only named here, not created: its existence later shows that the code under test made it.
    fs::path config = root / "config";
    std::string old_xdg;
    // Tells a variable that was unset from one set to an empty string, so TearDown can restore
    // either state.
    bool had_xdg = false;

    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(shared);
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
            had_xdg = true;
            old_xdg = v;
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override {
        if (had_xdg)
            setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root);
    }
    // Settings directories are returned with a trailing slash, so a file name can be appended
    // directly.
    std::string UserDir() const { return (config / "meridola").string() + "/"; }
};

TEST_F(SettingsFolder, ProgramFolderWithItsOwnIniKeepsTheFiles) {
    // Any spelling of the name counts, as it would on the old system.
    for (const char* name : {"MERIDOLA.INI", "meridola.ini"}) {
        SCOPED_TRACE(name);
        WriteFile(bin / name, kShipped);
        EXPECT_EQ(platform::SettingsDirectoryFor(bin), bin.string() + "/");
        // Choosing the program's folder must not create the user's folder as a side effect.
        EXPECT_FALSE(fs::exists(config));
        // Leaves just one spelling in the folder for the next round.
        fs::remove(bin / name);
    }
}

TEST_F(SettingsFolder, InstalledProgramUsesTheUserFolderWithACopyOfTheShippedIni) {
    WriteFile(shared / "MERIDOLA.INI", kShipped);
    EXPECT_EQ(platform::SettingsDirectoryFor(bin), UserDir());
    EXPECT_EQ(ReadFile(config / "meridola" / "MERIDOLA.INI"), kShipped);
    // Nothing is written where the program lives, and no temporary file is left behind.
    EXPECT_TRUE(fs::is_empty(bin));
    // A count of 1 means the copied INI and nothing else.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(config / "meridola"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFolder, UsersOwnIniIsKeptWhateverTheCaseOfItsName) {
    WriteFile(shared / "MERIDOLA.INI", kShipped);
    fs::create_directories(config / "meridola");
    WriteFile(config / "meridola" / "Meridola.ini", "[General]\nUpperChan=4\n");
    EXPECT_EQ(platform::SettingsDirectoryFor(bin), UserDir());
    EXPECT_EQ(ReadFile(config / "meridola" / "Meridola.ini"), "[General]\nUpperChan=4\n");
    // Where names differ by case both files could exist side by side, so this shows that no second
    // INI was put next to the user's own.
    EXPECT_FALSE(fs::exists(config / "meridola" / "MERIDOLA.INI"));
    EXPECT_EQ(platform::SettingsFile(UserDir(), "MERIDOLA.INI"), UserDir() + "Meridola.ini");
}

// Permission bits without the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Whoever can enter the folder could hold a settings file's lock and stall every writer: the
// folder is the user's alone, a new one and one made before under a lax umask.
TEST_F(SettingsFolder, TheUserFolderIsTheUsersAloneWhateverTheUmask) {
    WriteFile(shared / "MERIDOLA.INI", kShipped);
    // With nothing masked out, the modes seen below are those the code asked for or set itself.
    const mode_t old = umask(0);
    platform::SettingsDirectoryFor(bin);
    EXPECT_EQ(ModeOf(config / "meridola"), 0700u);
    EXPECT_EQ(ModeOf(config / "meridola" / "MERIDOLA.INI"), 0644u);
    // Plays the folder made earlier with too wide a mode; the second call has to narrow it back to
    // 0700, not just accept that it exists.
    chmod((config / "meridola").c_str(), 0777);
    platform::SettingsDirectoryFor(bin);
    umask(old);
    EXPECT_EQ(ModeOf(config / "meridola"), 0700u);
}

// With no INI to copy, the folder is still created and returned.
TEST_F(SettingsFolder, WithoutShippedDefaultsTheUserFolderStartsEmpty) {
    EXPECT_EQ(platform::SettingsDirectoryFor(bin), UserDir());
    EXPECT_TRUE(fs::is_directory(config / "meridola"));
    EXPECT_TRUE(fs::is_empty(config / "meridola"));
}

TEST_F(SettingsFolder, ReadOnlyProgramFolderCopiesTheIniBesideTheProgram) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "root writes into any folder; the end-to-end test covers it as another user";
    WriteFile(bin / "meridola.ini", kShipped);
    WriteFile(shared / "MERIDOLA.INI", "[other]\n");
    // The folder can be listed and its files read, but nothing can be created in it, so it can't
    // serve for settings although it has an INI.
    fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string dir = platform::SettingsDirectoryFor(bin);
    // Made writable again right after the call, since TearDown couldn't delete the INI from a
    // read-only folder.
    fs::permissions(bin, fs::perms::owner_all);
    EXPECT_EQ(dir, UserDir());
    // The INI beside the program wins over the shared one, whose text is "[other]", and the copy
    // is named in capitals although its source is "meridola.ini".
    EXPECT_EQ(ReadFile(config / "meridola" / "MERIDOLA.INI"), kShipped);
}

// The XDG rules accept absolute paths only, so a relative value counts as unset and the folder
// falls back to .config under HOME. HOME is restored here, XDG_CONFIG_HOME by TearDown.
TEST_F(SettingsFolder, RelativeConfigHomeIsIgnored) {
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(platform::UserSettingsDirectory(), root / ".config" / "meridola");
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SettingsFolder, FilesAreFoundWhateverTheCaseOfTheirNames) {
    const std::string dir = bin.string() + "/";
    WriteFile(bin / "reverb.dat", "r");
    WriteFile(bin / "Mixer.Dat", "m");
    struct Case {
        const char* asked;
        std::string found;
    };
    // Both "MIXER.DAT" and "mixer.dat" lead to the one existing "Mixer.Dat": the result has the
    // spelling on disk, not the one asked for.
    const Case cases[] = {{"REVERB.DAT", dir + "reverb.dat"},
                          {"MIXER.DAT", dir + "Mixer.Dat"},
                          {"mixer.dat", dir + "Mixer.Dat"},
                          // A file that is not there is made under the name asked for.
                          {"CHORUS.DAT", dir + "CHORUS.DAT"},
                          {"Temp.tmp", dir + "Temp.tmp"}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::SettingsFile(dir, c.asked), c.found) << c.asked;
}

} // namespace
