#pragma once
// Whole-file replacement for the program's data files (MIXER.DAT, REVERB.DAT, CHORUS.DAT): the
// new contents go to a temporary file beside the old one, are flushed to disk and renamed over
// it, so the file is always either the old one or the new one, whole, whatever crashes when.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace platform {

// Replaces `path` with `bytes` through a temporary file of a name of its own beside it (two
// programs writing one file at once do not share a temporary). An existing file keeps its
// permissions but for others' right to write; a new one is 0644 whatever the umask. On failure the
// old file is untouched, the failure is recorded for the user (RecordSaveFailure) and `reason`,
// when given, says why.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* reason = nullptr);

// The same through the temporary file `temp_path`, which must be on the same file system.
bool ReplaceFileContentsVia(const std::filesystem::path& path,
                            const std::filesystem::path& temp_path,
                            std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

// Whether `path` is a regular file (following links); false for a FIFO, a folder or a device,
// which a reader must not open: a FIFO would block the open.
bool IsRegularFile(const std::filesystem::path& path);

} // namespace platform
