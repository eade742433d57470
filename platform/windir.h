#pragma once
// The folder that plays the Windows directory, and the running program's folder.
#include <filesystem>
#include <string>

namespace platform {

// $WINDIR when set, otherwise <XDG data home>/meridola/windows. Created and provisioned on
// first use (SYSTEM.INI and links in SYSTEM/ to the built drivers and AWEMAN.DLL); never
// overwrites a file that exists, and renews only links left dangling by a moved build.
std::filesystem::path WindowsDirectory();

// WindowsDirectory() / "SYSTEM".
std::filesystem::path SystemDirectory();

// Provisions `dir` as a freshly installed system. Public so tests and tools can call it.
void ProvisionWindowsDirectory(const std::filesystem::path& dir);

// The folder of the running executable, with a trailing '/'.
std::string ProgramDirectory();

// A bare file name ("SBWIN.INI") means the Windows directory; anything with a '/' is used as is.
std::filesystem::path ResolveWindowsFile(const std::string& name);

} // namespace platform
