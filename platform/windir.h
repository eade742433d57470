#pragma once
// The folder that plays the Windows directory, and the running program's folder.
#include <filesystem>
#include <string>

namespace platform {

// $WINDIR when set, otherwise <XDG data home>/meridola/windows. Created and provisioned on
// first use (SYSTEM.INI and links in SYSTEM/ to the built drivers and AWEMAN.DLL); never
// overwrites a file that exists, and renews only links left dangling by a moved build.
std::filesystem::path WindowsDirectory();

// Why the Windows directory cannot serve (it is no folder, cannot be entered, or has no
// readable SYSTEM.INI), naming the path and the system's reason; empty when it can.
std::string WindowsDirectoryProblem();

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

// dir / name, or the entry of `dir` whose name differs from `name` only in case.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& dir,
                                           const std::string& name);

} // namespace platform
