#pragma once
// The folder of the files a program keeps "beside" itself (MERIDOLA.INI, MIXER.DAT, REVERB.DAT,
// CHORUS.DAT, Temp.tmp): the program's own folder where it may keep them there, otherwise the
// user's configuration folder.
#include <filesystem>
#include <string>

namespace platform {

inline constexpr const char* kProgramIniName = "MERIDOLA.INI";

// SettingsDirectoryFor(ProgramDirectory()), worked out once.
std::string SettingsDirectory();

// `program_dir` itself when it holds MERIDOLA.INI (in any case) and is writable, as a program
// run from its build or unpacked into a folder of its own does. Otherwise (an installed program,
// a read-only folder) <XDG config home>/meridola/, created on first use with a copy of the
// shipped MERIDOLA.INI (ShippedIni()) unless one is there. With a trailing '/'.
std::string SettingsDirectoryFor(const std::filesystem::path& program_dir);

// $XDG_CONFIG_HOME/meridola, or ~/.config/meridola when it is unset or not absolute.
std::filesystem::path UserSettingsDirectory();

// The MERIDOLA.INI with the shipped defaults: the one beside the program, else the installed
// <program dir>/../share/meridola/MERIDOLA.INI. Empty when there is none.
std::filesystem::path ShippedIni(const std::filesystem::path& program_dir);

// The file `name` of the settings folder `dir` as found there whatever the case of its name,
// or dir + name when there is none: what a read opens and a save replaces.
std::string SettingsFile(const std::string& dir, const std::string& name);

} // namespace platform
