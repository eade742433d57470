#pragma once
// Settings that could not be saved: every writer of a settings file (the profile functions,
// the mixer presets, the custom variations) records the file and the reason here, so that a
// program can tell its user at exit which files kept their old contents and why.
#include <string>
#include <vector>

namespace platform {

struct SaveFailure {
    std::string file;   // the path as written to
    std::string reason; // the system's words: "No space left on device", "Read-only file system"
    friend bool operator==(const SaveFailure&, const SaveFailure&) = default;
};

// Records a failed save of `file`. A file is listed once, with the reason of its first failure
// since the list was last taken.
void RecordSaveFailure(const std::string& file, const std::string& reason);

// The files that failed since the last call, in the order they first failed; the list is then
// empty again.
std::vector<SaveFailure> TakeSaveFailures();

// The text of one message box about `failures`: a line a file with its reason; empty for none.
std::string DescribeSaveFailures(const std::vector<SaveFailure>& failures);

} // namespace platform
