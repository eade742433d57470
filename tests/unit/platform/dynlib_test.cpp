/*
 * Checks in which folders, and in what order, LoadLibrary looks for a module, and how handles,
 * exports and error texts behave. The search tests put copies of one fixture library, each built
 * with a different place name, into a temporary Windows directory and load one by name. The loaded
 * copy then tells through its FixturePlace export which one it is, so the order is read from the
 * code that runs and not from a path. Load keeps the handles it obtains, and the fixture frees
 * them when the test ends.
 */
#include "platform/windows/dynlib.h"
#include "tests/support/testwindir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::TempWindowsDirectory;

namespace {

const fs::path kModules = DYNLIB_FIXTURE_DIR;

// Which copy of the fixture a module is, by asking it.
std::string PlaceOf(platform::HMODULE module) {
    using Fn = const char* (*)();
    // The lookup gives an untyped pointer; the type must match the export's signature in the
    // fixture modules, which take nothing and return a C string.
    auto fn = reinterpret_cast<Fn>(platform::GetProcAddress(module, "FixturePlace"));
    return fn != nullptr ? fn() : "(no export)";
}

class LoadLibrarySearch : public testing::Test {
protected:
    TempWindowsDirectory windir;
    // Puts a copy of the fixture built for `place` at `to`.
    void Place(const char* place, const fs::path& to) {
        // copy_file refuses an existing target, so placing two copies at one path fails the test
        // instead of silently replacing the first.
        fs::copy_file(kModules / (std::string(place) + ".dll"), to);
    }
    std::vector<platform::HMODULE> loaded;
    platform::HMODULE Load(const std::string& name) {
        platform::HMODULE m = platform::LoadLibrary(name);
        if (m != nullptr)
            loaded.push_back(m);
        return m;
    }
    // The body runs before the members are destroyed, so modules are released while windir still
    // exists. A module loaded twice is listed twice and freed twice, which matches its count.
    ~LoadLibrarySearch() override {
        for (platform::HMODULE m : loaded)
            platform::FreeLibrary(m);
    }
};

// The two copies placed here are decoys: if the program folder were searched later, the answer
// would be "system" or "windows".
TEST_F(LoadLibrarySearch, ProgramFolderComesFirst) {
    // bin/ holds dynfix.dll; the name matches without regard to case.
    Place("system", windir.path() / "SYSTEM" / "DYNFIX.DLL");
    Place("windows", windir.file("DYNFIX.DLL"));
    platform::HMODULE m = Load("DYNFIX.DLL");
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "program");
}

TEST_F(LoadLibrarySearch, SystemFolderBeforeWindowsDirectory) {
    Place("system", windir.path() / "SYSTEM" / "ORDER.DLL");
    Place("windows", windir.file("ORDER.DLL"));
    platform::HMODULE m = Load("ORDER.DLL");
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "system");
}

TEST_F(LoadLibrarySearch, WindowsDirectoryLast) {
    Place("windows", windir.file("LAST.DLL"));
    platform::HMODULE m = Load("last.dll");
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "windows");
}

TEST_F(LoadLibrarySearch, NameWithoutExtensionIsADll) {
    Place("windows", windir.file("NOEXT.DLL"));
    platform::HMODULE m = Load("NOEXT");
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "windows");
}

// With a full path the copy in the Windows directory wins, although a bare name would find the one
// in SYSTEM first. The second load must fail even though both folders hold a HERE.DLL: a path is
// not cut down to its name and searched for.
TEST_F(LoadLibrarySearch, PathIsUsedAsItStands) {
    Place("windows", windir.file("HERE.DLL"));
    Place("system", windir.path() / "SYSTEM" / "HERE.DLL");
    platform::HMODULE m = Load(windir.file("HERE.DLL").string());
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "windows");
    EXPECT_EQ(Load((windir.path() / "nowhere" / "HERE.DLL").string()), nullptr);
}

// The needed library lies relative to the real file under `installed`, not relative to the link in
// SYSTEM, so the load only works if the link is followed before the module's own search path is
// applied.
TEST_F(LoadLibrarySearch, AModuleLinkedIntoSystemFindsTheLibrariesBesideItsFile) {
    fs::create_symlink(kModules / "installed" / "system" / "linked.dll",
                       windir.path() / "SYSTEM" / "LINKED.DLL");
    platform::HMODULE m = Load("LINKED.DLL");
    ASSERT_NE(m, nullptr) << platform::LastLoadError();
    EXPECT_EQ(PlaceOf(m), "beside");
}

TEST_F(LoadLibrarySearch, MissingModuleSaysWhichAndWhere) {
    EXPECT_EQ(Load("ABSENT.DLL"), nullptr);
    EXPECT_THAT(platform::LastLoadError(), HasSubstr("ABSENT.DLL"));
    EXPECT_THAT(platform::LastLoadError(), HasSubstr(windir.path().string()));
}

// The search does find this file; it is the loading that fails, and that failure too must leave an
// error text.
TEST_F(LoadLibrarySearch, FileThatIsNoLibraryIsRefused) {
    testsupport::WriteFile(windir.path() / "SYSTEM" / "BROKEN.DLL", "not an ELF file");
    EXPECT_EQ(Load("BROKEN.DLL"), nullptr);
    EXPECT_FALSE(platform::LastLoadError().empty());
}

TEST_F(LoadLibrarySearch, MissingExportIsNullAndSaysSo) {
    Place("windows", windir.file("EXPORTS.DLL"));
    platform::HMODULE m = Load("EXPORTS.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(platform::GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_THAT(platform::LastLoadError(), HasSubstr("NoSuchExport"));
    EXPECT_NE(platform::GetProcAddress(m, "fixture_counter"), nullptr);
    EXPECT_EQ(platform::GetProcAddress(nullptr, "FixturePlace"), nullptr);
}

// Calls LoadLibrary directly, not Load, because the test does its own frees and the fixture would
// free the handles a second time.
TEST_F(LoadLibrarySearch, ModulesAreCountedLikeTheSystemDoes) {
    Place("windows", windir.file("COUNT.DLL"));
    platform::HMODULE a = platform::LoadLibrary("COUNT.DLL");
    platform::HMODULE b = platform::LoadLibrary("COUNT.DLL");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    auto* counter = static_cast<int*>(platform::GetProcAddress(a, "fixture_counter"));
    ASSERT_NE(counter, nullptr);
    *counter = 42;
    // A module that was unloaded and loaded afresh would start with a counter of 0, so the 42 read
    // below shows it stayed in memory.
    platform::FreeLibrary(b);
    // Still loaded after one of two frees: the state is kept.
    EXPECT_EQ(*static_cast<int*>(platform::GetProcAddress(a, "fixture_counter")), 42);
    platform::FreeLibrary(a);
}

} // namespace
