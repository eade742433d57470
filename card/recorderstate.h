#pragma once
// The card's recorder as every process sees it: whether one records what the card receives,
// into which file, how much so far, and how the last recording ended. One shared record in the
// Windows directory; the recorder program (programs/midirecorder/) is its only writer, but for
// the stop request that any process may set.
#include <cstdint>
#include <string>
#include <type_traits>

namespace card {

enum class RecorderRunState : std::uint32_t {
    Idle = 0,
    Recording = 1,
    Writing = 2, // stopped, its file being written
};

inline constexpr std::size_t kRecorderPathBytes = 1024;
inline constexpr std::size_t kRecorderTextBytes = 256;

struct RecorderShared {
    std::uint32_t state; // RecorderRunState
    std::uint32_t pid;
    std::uint64_t started_ns;     // CLOCK_MONOTONIC when the recording started
    std::uint64_t stop_requested; // non-zero: the recorder writes its file and ends
    std::uint64_t events;         // messages recorded so far
    std::uint64_t lost;           // messages it could not follow (overtaken in the ring)
    std::uint64_t finished;       // counted by each recording that ended (written or failed)
    std::uint64_t text_version;   // odd while the texts below are being rewritten
    char path[kRecorderPathBytes];
    char result[kRecorderTextBytes]; // how the last recording ended
    std::uint64_t reserved[4];
};
static_assert(std::is_trivially_copyable_v<RecorderShared>);
static_assert(sizeof(RecorderShared) % 8 == 0);

inline constexpr char kRecorderStateFile[] = "awe32-recorder.state";

// The record of the current Windows directory; null (and `error` set) when it cannot be mapped.
RecorderShared* MapRecorderShared(std::string* error = nullptr);

struct RecorderStatus {
    std::string state = "idle"; // "idle", "recording", "writing"
    std::string path;
    std::string result;
    std::uint32_t pid = 0;
    std::uint64_t started_ns = 0;
    std::uint64_t events = 0;
    std::uint64_t lost = 0;
    std::uint64_t finished = 0;
};
// A recorder whose process is gone reads as idle.
RecorderStatus ReadRecorderStatus();

// Recorder side: the texts, under the text version.
void PublishRecorderTexts(RecorderShared& shared, const std::string& path,
                          const std::string& result);

} // namespace card
