// mmdrivers: the Drivers control panel of the command line. Lists the installed drivers with
// their descriptions, installs and removes MIDI output drivers, runs a driver's setup.
#include "platform/program/commandline.h"
#include "platform/windows/driverhost.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/profile.h"
#include "platform/windows/windir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: mmdrivers list\n"
    "       mmdrivers install FILE\n"
    "       mmdrivers remove NAME\n"
    "       mmdrivers setup NAME\n"
    "Lists the drivers of SYSTEM.INI [drivers] with their descriptions; installs\n"
    "the MIDI output driver FILE (copied into the Windows directory's SYSTEM/ and\n"
    "entered under the next free midi key); removes the driver NAME (its file\n"
    "name, e.g. midimon.drv); shows the settings of the driver NAME.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n";

// SYSTEM.INI maps a key to a driver's file name; CONTROL.INI maps that file name to its
// description. A lookup from key to description therefore takes two steps, with the file name as
// the link between them.
constexpr const char* kSystemIni = "SYSTEM.INI";
constexpr const char* kControlIni = "CONTROL.INI";
constexpr const char* kDriversSection = "drivers";
constexpr const char* kDescriptionSection = "drivers.desc";

// Prints the reason to stderr and returns 1, so that a command can end with `return Fail(...)` and
// hand the exit code straight to main.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "mmdrivers: %s\n", reason.c_str());
    return 1;
}

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A key that is absent and a key with an empty value both come back as "". List skips such keys
// and Install takes them as free.
std::string DriverOf(const std::string& key) {
    return GetPrivateProfileString(kDriversSection, std::string_view(key), "", kSystemIni);
}

bool IsMidiKey(const std::string& key) {
    // Only the key is lowered, not the table entry, so the entries of kMidiDriverKeys must be
    // lower case to match.
    const std::string lower = Lower(key);
    return std::any_of(kMidiDriverKeys.begin(), kMidiDriverKeys.end(),
                       [&](const char* k) { return lower == k; });
}

// The MIDI keys that name `name` (without regard to case).
std::vector<std::string> KeysNaming(const std::string& name) {
    // The test for an empty name matters: a free key reads as "", so without it an empty name
    // would match the unused MIDI keys. More than one key can name the same driver, and the result
    // keeps the order of the table.
    std::vector<std::string> keys;
    for (const char* key : kMidiDriverKeys)
        if (Lower(DriverOf(key)) == Lower(name) && !name.empty())
            keys.push_back(key);
    return keys;
}

int List() {
    if (const std::string problem = WindowsDirectoryProblem(); !problem.empty())
        return Fail("the Windows directory cannot be used: " + problem);
    // The MIDI drivers in device order, then the other drivers in file order.
    std::vector<std::string> keys(kMidiDriverKeys.begin(), kMidiDriverKeys.end());
    // The MIDI keys are already in the list, whether SYSTEM.INI has them or not, so they are left
    // out here to avoid printing them twice. The unused ones drop out below, where their file name
    // is empty.
    for (const std::string& key : GetPrivateProfileSection(kDriversSection, kSystemIni))
        if (!IsMidiKey(key))
            keys.push_back(key);
    for (const std::string& key : keys) {
        const std::string file = DriverOf(key);
        if (file.empty())
            continue;
        std::string description = GetPrivateProfileString(
            kDescriptionSection, std::string_view(file), "", kControlIni, 100);
        // A link whose target is gone counts as missing.
        const fs::path path = FindSystemFile(file);
        std::error_code ec;
        const bool present = !path.empty() && fs::exists(path, ec);
        if (description.empty() && present) {
            // A driver registers its description when it is loaded: load it once.
            InstallableDriver driver;
            std::string error;
            if (driver.Open(path, error))
                driver.Close();
            description = GetPrivateProfileString(kDescriptionSection, std::string_view(file), "",
                                                  kControlIni, 100);
        }
        // Still empty when the file is missing, the driver did not open, or it registered nothing.
        // A line for a missing file can read "midi midimon.drv (no description) (file missing)".
        if (description.empty())
            description = "(no description)";
        std::printf("%s %s %s%s\n", key.c_str(), file.c_str(), description.c_str(),
                    present ? "" : " (file missing)");
    }
    return 0;
}

// Works in an order that leaves SYSTEM.INI for last: check the source, find a free key, copy the
// file, open the driver, tell it of its installation, and only then write the key. A failure on
// the way returns before an entry is made.
int Install(const std::string& source_text) {
    const fs::path source(source_text);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return Fail(source_text + ": no such file");
    const std::string name = source.filename().string();
    // The comparison ignores case and looks at the file name alone, so MIDIMON.DRV from another
    // directory counts as installed when midimon.drv is entered.
    if (const auto keys = KeysNaming(name); !keys.empty())
        return Fail(name + " is already installed as " + keys.front());
    std::optional<std::string> free_key;
    // The first key without a driver wins, so gaps are filled: with the first and third keys
    // taken, the second is used.
    for (const char* key : kMidiDriverKeys)
        if (DriverOf(key).empty()) {
            free_key = key;
            break;
        }
    if (!free_key)
        return Fail("no free MIDI driver entry: midi to midi9 are all taken");

    const fs::path destination = SystemDirectory() / name;
    fs::create_directories(SystemDirectory(), ec);
    // When the source already is the file in the system directory, the copy is skipped; clearing
    // the leftover would otherwise delete the source itself. If the destination does not exist,
    // equivalent returns false and the copy goes ahead.
    if (!fs::equivalent(source, destination, ec)) {
        // A leftover of that name goes first; removing a link never touches what it points to.
        if (const fs::path leftover = FindSystemFile(name); !leftover.empty())
            fs::remove(leftover, ec);
        // exists follows links and is false for a link whose target is gone, hence the second
        // test. copy_file without options refuses to overwrite, so the place must be empty first.
        if (fs::exists(destination, ec) || fs::is_symlink(destination, ec))
            fs::remove(destination, ec);
        if (!fs::copy_file(source, destination, ec))
            return Fail("cannot copy " + source_text + " into " + SystemDirectory().string() +
                        ": " + ec.message());
    }

    InstallableDriver driver;
    std::string error;
    // Opening the copy is the test that it is a driver, made on the file that programs will load
    // rather than on the source.
    if (!driver.Open(destination, error)) {
        fs::remove(destination, ec);
        return Fail(name + " is not a usable driver: " + error);
    }
    driver.SendDriverMessage(DRV_INSTALL, 0, 0);
    driver.Close();
    if (!WritePrivateProfileString(kDriversSection, *free_key, name, kSystemIni))
        return Fail("cannot write " + ResolveWindowsFile(kSystemIni).string());
    std::printf("installed %s as %s\n", name.c_str(), free_key->c_str());
    return 0;
}

int Remove(const std::string& name) {
    const std::vector<std::string> keys = KeysNaming(name);
    if (keys.empty())
        return Fail(name + " is not installed (see mmdrivers list)");
    // The name as SYSTEM.INI spells it, which may differ in case from what the user typed. The
    // file lookup, the description key and the final message use this spelling.
    const std::string file = DriverOf(keys.front());
    const fs::path path = FindSystemFile(file);
    if (!path.empty()) {
        // The driver hears of its removal; one that cannot be loaded is removed all the same.
        InstallableDriver driver;
        std::string error;
        if (driver.Open(path, error))
            driver.SendDriverMessage(DRV_REMOVE, 0, 0);
    }
    // nullopt in place of a value deletes the key, as a null string does in the Windows call. Each
    // key that names the driver goes, so that none is left pointing at the removed file.
    for (const std::string& key : keys)
        WritePrivateProfileString(kDriversSection, key, std::nullopt, kSystemIni);
    WritePrivateProfileString(kDescriptionSection, file, std::nullopt, kControlIni);
    std::error_code ec;
    if (!path.empty())
        fs::remove(path, ec);
    std::printf("removed %s\n", file.c_str());
    return 0;
}

// Looks for the file only and does not consult SYSTEM.INI, so a driver that lies in the system
// directory without an entry can be set up too.
int Setup(const std::string& name) {
    const fs::path path = FindSystemFile(name);
    if (path.empty())
        return Fail(name + ": no such driver in " + SystemDirectory().string());
    InstallableDriver driver;
    std::string error;
    if (!driver.Open(path, error))
        return Fail(name + ": " + error);
    // The driver is asked first whether it can be configured; DRV_CONFIGURE is sent only after an
    // answer other than 0.
    if (driver.SendDriverMessage(DRV_QUERYCONFIGURE, 0, 0) == 0)
        return Fail(name + " has no settings");
    // No window of ours owns the driver's dialog: handle 0.
    if (driver.SendDriverMessage(DRV_CONFIGURE, 0, 0) == DRVCNF_RESTART)
        std::printf("The new settings take effect when the programs using %s start again.\n",
                    name.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The standard options count only as the sole argument: "mmdrivers install --help" looks for a
    // file named --help. When StandardOption returns no code, the argument falls through to the
    // commands below.
    if (args.size() == 1)
        if (const auto code = platform::StandardOption(args[0], "mmdrivers", kUsage))
            return *code;
    if (args.size() == 1 && args[0] == "list")
        return List();
    if (args.size() == 2 && args[0] == "install")
        return Install(args[1]);
    if (args.size() == 2 && args[0] == "remove")
        return Remove(args[1]);
    if (args.size() == 2 && args[0] == "setup")
        return Setup(args[1]);
    return platform::BadCommandLine("mmdrivers",
                                    "expected list, install FILE, remove NAME or setup NAME");
}
