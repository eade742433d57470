/*
 * Checks how the Windows directory is found, filled, refused and searched, using real temporary
 * folders. The provisioning tests mostly hand over a `SourceFolder` in place of the build's
 * drivers; the directory tests set environment variables and let the platform code find both
 * places itself. A SYSTEM.INI already present marks a directory as installed, and from then on
 * provisioning repairs links but adds none. The environment and the umask belong to the whole
 * process, so tests that change them put them back.
 */
#include "platform/windows/windir.h"
#include "tests/support/testwindir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::MakeTempFolder;
using testsupport::ReadFile;
using testsupport::TempWindowsDirectory;
using testsupport::WriteFile;

namespace {

// Each name doubles as the file's contents in `SourceFolder`, so reading through a link shows
// which file it reached.
const char* const kSystemFiles[] = {"AWEMAN.DLL", "awe32syn.drv", "quintaro.drv", "midimon.drv",
                                    "midiports.drv"};

// AWEMAN.DLL is linked too but has no line here; the four `midi` entries name the other files.
constexpr const char* kFreshSystemIni =
    "[sndblst.drv]\nPort=220\n\n[drivers]\n"
    "midi=awe32syn.drv\nmidi1=quintaro.drv\nmidi2=midimon.drv\nmidi3=midiports.drv\n";

// A stand-in for the build's system/ folder, with every file a fresh system links to.
struct SourceFolder {
    fs::path dir = MakeTempFolder("system-source");
    SourceFolder() {
        for (const char* name : kSystemFiles)
            WriteFile(dir / name, name);
    }
    // This leaves links into the folder dangling, which the test of renewed links relies on.
    ~SourceFolder() { fs::remove_all(dir); }
};

TEST(Provisioning, FreshDirectoryGetsSystemIniAndLinks) {
    TempWindowsDirectory windir(false);
    SourceFolder source;
    // This folder does not exist yet, so provisioning has to create it.
    const fs::path dir = windir.path() / "new";
    platform::ProvisionWindowsDirectory(dir, source.dir);
    EXPECT_EQ(ReadFile(dir / "SYSTEM.INI"), kFreshSystemIni);
    for (const char* name : kSystemFiles) {
        const fs::path link = dir / "SYSTEM" / name;
        ASSERT_TRUE(fs::is_symlink(link)) << name;
        // The link holds the full path of the source file, not one relative to SYSTEM.
        EXPECT_EQ(fs::read_symlink(link), source.dir / name);
        EXPECT_EQ(ReadFile(link), name);
    }
}

// Keeps the permission bits with set-id and sticky, and drops the file type. `stat` follows links,
// so a link gives the mode of its target.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(Provisioning, WhatItCreatesIsTheUsersAloneWhateverTheUmask) {
    SourceFolder source;
    const fs::path parent = MakeTempFolder("private");
    // With a umask of 0 nothing is taken off a requested mode, so 0700 and 0600 below come from
    // the platform code itself.
    const mode_t old = umask(0);
    platform::ProvisionWindowsDirectory(parent / "windows", source.dir);
    // A folder the user made keeps the mode the user gave it.
    const fs::path own = parent / "own";
    fs::create_directory(own);
    // Under this umask the new folder would be 0777, which others can write to, so its mode is set
    // outright.
    chmod(own.c_str(), 0755);
    platform::ProvisionWindowsDirectory(own, source.dir);
    // Put back before the checks, so that the rest of the process does not run with an open umask.
    umask(old);
    EXPECT_EQ(ModeOf(parent / "windows"), 0700u);
    EXPECT_EQ(ModeOf(parent / "windows" / "SYSTEM"), 0700u);
    EXPECT_EQ(ModeOf(parent / "windows" / "SYSTEM.INI"), 0600u);
    EXPECT_EQ(ModeOf(own), 0755u);
    EXPECT_EQ(ModeOf(own / "SYSTEM.INI"), 0600u);
    fs::remove_all(parent);
}

// The user's own folder serves; another's, or one others can write to, is refused with the
// reason, and nothing is provisioned into it.
TEST(Provisioning, AFolderThatIsNotTheUsersAloneIsRefused) {
    // Reading by others is accepted (0755), writing by the group is not (0770), and the sticky bit
    // in 01777 does not excuse it.
    struct Case {
        mode_t mode;
        bool other_owner;
        const char* reason; // empty: it serves
    } cases[] = {{0700, false, ""},
                 {0755, false, ""},
                 {0770, false, "other users can write to it"},
                 {0777, false, "other users can write to it"},
                 {01777, false, "other users can write to it"},
                 {0700, true, "not to this user"}};
    for (const Case& c : cases) {
        // The trace shows the mode in decimal: 0700 appears as 448.
        SCOPED_TRACE(std::to_string(c.mode) + (c.other_owner ? " another's" : ""));
        TempWindowsDirectory windir(false);
        chmod(windir.path().c_str(), c.mode);
        if (c.other_owner && (geteuid() != 0 || chown(windir.path().c_str(), 65534, 65534) != 0))
            continue; // only root can give a folder away
        // Asking for the problem also provisions a folder that serves, hence the SYSTEM.INI
        // expected below. A refusal names both the reason and the folder.
        const std::string problem = platform::WindowsDirectoryProblem();
        if (c.reason[0] == '\0') {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(fs::exists(windir.file("SYSTEM.INI")));
        } else {
            EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
            EXPECT_NE(problem.find(windir.path().string()), std::string::npos) << problem;
            EXPECT_FALSE(fs::exists(windir.file("SYSTEM.INI")));
        }
        chmod(windir.path().c_str(), 0700);
    }
    // A folder that is not there yet is made the user's alone.
    EXPECT_EQ(platform::UnsafeFolderReason("/nonexistent/meridola"), "");
}

TEST(Provisioning, ExistingSystemIniIsNeverOverwritten) {
    TempWindowsDirectory windir(false);
    SourceFolder source;
    // Port 240 differs from the 220 of a fresh file, so an overwrite would show.
    WriteFile(windir.file("SYSTEM.INI"), "[sndblst.drv]\nPort=240\n");
    platform::ProvisionWindowsDirectory(windir.path(), source.dir);
    EXPECT_EQ(ReadFile(windir.file("SYSTEM.INI")), "[sndblst.drv]\nPort=240\n");
    // An installed system lacking a driver had it taken out: nothing is added.
    EXPECT_FALSE(fs::exists(windir.path() / "SYSTEM" / "AWEMAN.DLL"));
}

TEST(Provisioning, RemovedLinkStaysRemoved) {
    TempWindowsDirectory windir(false);
    SourceFolder source;
    platform::ProvisionWindowsDirectory(windir.path(), source.dir);
    fs::remove(windir.path() / "SYSTEM" / "AWEMAN.DLL");
    // The first run left a SYSTEM.INI, so this one takes the missing link as removed on purpose.
    platform::ProvisionWindowsDirectory(windir.path(), source.dir);
    // `is_symlink` looks at the link itself and would notice even one that dangles.
    EXPECT_FALSE(fs::is_symlink(windir.path() / "SYSTEM" / "AWEMAN.DLL"));
    EXPECT_TRUE(fs::is_symlink(windir.path() / "SYSTEM" / "quintaro.drv"));
}

TEST(Provisioning, DanglingLinkIsRenewedOnlyWhenTheBuildHasTheFile) {
    TempWindowsDirectory windir(false);
    {
        SourceFolder old_build;
        platform::ProvisionWindowsDirectory(windir.path(), old_build.dir);
    } // the old build is gone: every link dangles
    SourceFolder new_build;
    // The new build now has nothing to offer for this one link.
    fs::remove(new_build.dir / "midimon.drv");
    const fs::path system = windir.path() / "SYSTEM";
    // A file the user put in place of a link is the user's.
    fs::remove(system / "quintaro.drv");
    // The old link had to go first: writing through it would have aimed at its target in the
    // deleted folder.
    WriteFile(system / "quintaro.drv", "user's copy");
    platform::ProvisionWindowsDirectory(windir.path(), new_build.dir);
    EXPECT_EQ(fs::read_symlink(system / "AWEMAN.DLL"), new_build.dir / "AWEMAN.DLL");
    EXPECT_EQ(ReadFile(system / "awe32syn.drv"), "awe32syn.drv");
    EXPECT_EQ(ReadFile(system / "quintaro.drv"), "user's copy");
    // The link is still there, as `is_symlink` does not follow it, while `exists` below does and
    // finds no target.
    EXPECT_TRUE(fs::is_symlink(system / "midimon.drv"));
    EXPECT_FALSE(fs::exists(system / "midimon.drv")); // still dangling: nothing to point at
}

TEST(Provisioning, DefaultSourceIsTheBuildsSystemFolder) {
    EXPECT_EQ(platform::SystemSourceDirectory(), testsupport::BuiltSystemDir());
}

// Keeps the environment variables a test changes, and puts them back.
class SavedEnvironment {
public:
    // The values are copied, because a later `setenv` may invalidate what `getenv` returned. The
    // names are kept as pointers and must outlive the object, as string literals do.
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value ? value : ""});
        }
    }
    // A variable that was not set before is unset again rather than left empty.
    ~SavedEnvironment() {
        for (const auto& s : saved_)
            s.had ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
    }

private:
    struct Saved {
        const char* name;
        // Tells a variable set to an empty value from one not set at all.
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(WindowsDirectory, FollowsWindirAndProvisionsEachNewOne) {
    SavedEnvironment env({"WINDIR"});
    const fs::path base = MakeTempFolder("windirs");
    // The second round shows that WINDIR is read anew and not remembered from the first call.
    for (const char* name : {"first", "second"}) {
        setenv("WINDIR", (base / name).c_str(), 1);
        EXPECT_EQ(platform::WindowsDirectory(), base / name);
        EXPECT_EQ(platform::SystemDirectory(), base / name / "SYSTEM");
        EXPECT_EQ(ReadFile(base / name / "SYSTEM.INI"), kFreshSystemIni);
        EXPECT_TRUE(fs::is_symlink(base / name / "SYSTEM" / "quintaro.drv"));
    }
    // The trailing slash must be dropped, since `fs::path` treats "first/" and "first" as
    // different.
    setenv("WINDIR", (base / "first/").c_str(), 1);
    EXPECT_EQ(platform::WindowsDirectory(), base / "first");
    fs::remove_all(base);
}

TEST(WindowsDirectory, DefaultsToTheUsersDataFolder) {
    // All three variables can decide the folder, so all three are saved, though WINDIR is only
    // unset here.
    SavedEnvironment env({"WINDIR", "XDG_DATA_HOME", "HOME"});
    const fs::path data = MakeTempFolder("xdg");
    unsetenv("WINDIR");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(platform::WindowsDirectory(), data / "meridola" / "windows");
    EXPECT_TRUE(fs::exists(data / "meridola" / "windows" / "SYSTEM.INI"));
    // Without XDG_DATA_HOME (or with a relative one): ~/.local/share.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    // HOME points to the temporary folder as well, so the fallback does not touch the user's real
    // data.
    setenv("HOME", data.c_str(), 1);
    EXPECT_EQ(platform::WindowsDirectory(), data / ".local" / "share" / "meridola" / "windows");
    fs::remove_all(data);
}

// A slash decides: a bare name belongs to the Windows directory, while a path, even a relative
// one, stays where it points.
TEST(WindowsDirectory, ResolvesBareNamesThereAndPathsAsGiven) {
    TempWindowsDirectory windir;
    EXPECT_EQ(platform::ResolveWindowsFile("SBWIN.INI"), windir.file("SBWIN.INI"));
    EXPECT_EQ(platform::ResolveWindowsFile("/etc/x.ini"), fs::path("/etc/x.ini"));
    EXPECT_EQ(platform::ResolveWindowsFile("sub/x.ini"), fs::path("sub/x.ini"));
    // File names match without regard to case, as on the old system.
    WriteFile(windir.file("control.ini"), "");
    // The spelling found on disk wins over the one asked for.
    EXPECT_EQ(platform::ResolveWindowsFile("CONTROL.INI"), windir.file("control.ini"));
    // So does the file of a path, in its folder as given.
    const fs::path program = windir.path() / "Program";
    fs::create_directories(program);
    WriteFile(program / "meridola.ini", "");
    EXPECT_EQ(platform::ResolveWindowsFile((program / "MERIDOLA.INI").string()),
              program / "meridola.ini");
    // Case is ignored for the last part only: the folder is "Program", so "program" is not found
    // and the path comes back unchanged.
    EXPECT_EQ(platform::ResolveWindowsFile((windir.path() / "program" / "MERIDOLA.INI").string()),
              windir.path() / "program" / "MERIDOLA.INI");
}

TEST(WindowsDirectory, ProgramDirectoryIsTheExecutablesFolderWithSlash) {
    const std::string dir = platform::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // `canonical` resolves links and the closing slash, so two spellings of the same folder
    // compare equal.
    EXPECT_EQ(fs::canonical(dir), fs::canonical(testsupport::BinDir()));
}

} // namespace
