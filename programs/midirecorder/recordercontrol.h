#pragma once
// Starting and stopping the card's recorder (the program awe32record beside the caller), as
// `awe32ctl record` and the card's view both do. The recorder's record (card/recorderstate.h)
// says whether one records and where.
#include <filesystem>
#include <string>

namespace recorder {

inline constexpr const char* kRecorderProgram = "awe32record";

// Starts a recorder into `file` (made absolute) and waits until it records. False with the
// reason: one records already, the folder is missing, the program is missing, or it refused.
bool StartRecording(const std::filesystem::path& file, std::string* reason, int wait_ms = 10000);
// Asks the recorder to stop and waits until it has written its file; `result` says how it
// ended ("wrote N messages to FILE", or why not). False when none records or it does not end.
bool StopRecording(std::string* result, int wait_ms = 20000);

} // namespace recorder
