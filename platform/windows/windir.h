#pragma once
// The folder that plays the Windows directory, and the running program's folder.
#include <filesystem>
#include <string>

namespace platform {

// $WINDIR when set, otherwise <XDG data home>/meridola/windows. Created and provisioned on
// first use (not when UnsafeFolderReason refuses it) (SYSTEM.INI and links in SYSTEM/ to the built
// drivers and AWEMAN.DLL); never overwrites a file that exists, and renews only links left dangling
// by a moved build.
std::filesystem::path WindowsDirectory();

// Why the Windows directory cannot serve (it is no folder, cannot be entered, is another's or
// others can write to it, or has no readable SYSTEM.INI), naming the path and the system's reason;
// empty when it can.
std::string WindowsDirectoryProblem();

// Creates `dir` for this user alone (0700 whatever the umask; its parents as the umask says).
// A folder that exists keeps its mode: the user chose it.
void CreatePrivateDirectory(const std::filesystem::path& dir);

// Why a folder that exists may not hold this user's settings or the card's records: it belongs
// to another user, or others can write to it (they could plant a link in a file's place);
// empty when it is the user's own and no one else's to write, or when it does not exist.
std::string UnsafeFolderReason(const std::filesystem::path& dir);

// The user's home folder: $HOME when it is absolute, else the password database's entry, else
// the temporary folder.
std::filesystem::path HomeDirectory();

// WindowsDirectory() / "SYSTEM".
std::filesystem::path SystemDirectory();

// Provisions `dir` as a freshly installed system. Public so tests and tools can call it.
// Without SYSTEM.INI: writes it and links every missing file of SYSTEM/ to `system_source`.
// With it: only renews links whose target is gone, when `system_source` has the file.
void ProvisionWindowsDirectory(const std::filesystem::path& dir);
void ProvisionWindowsDirectory(const std::filesystem::path& dir,
                               const std::filesystem::path& system_source);

// Where the links of SYSTEM/ point: the folder system/ beside libplatform.so, which holds the
// drivers and the manager library in the build tree as in the installed package.
std::filesystem::path SystemSourceDirectory();

// The folder of the running executable, with a trailing '/'.
std::string ProgramDirectory();

// A bare file name ("SBWIN.INI") means the Windows directory; a path with a '/' names its folder
// as given. When that folder has no file of that exact name, one whose name differs only in case
// is taken (a program folder's "meridola.ini" is its MERIDOLA.INI).
std::filesystem::path ResolveWindowsFile(const std::string& name);

// Whether `path` names an entry, a dangling link included (what a user removed stays removed;
// what a user made, even a link, is never overwritten).
bool EntryExists(const std::filesystem::path& path);

// dir / name, or the entry of `dir` whose name differs from `name` only in case.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& dir,
                                           const std::string& name);

} // namespace platform
