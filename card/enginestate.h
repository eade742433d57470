#pragma once
// The card's sound engine as the other processes see it: the MIDI ring they append to, whether
// an engine plays it, what it plays through and why it is silent. One shared record in the
// Windows directory; the engine process (programs/awe32engine/) is its only reader and status
// writer.
//
// Handing the card MIDI never fails and never waits: the message goes into the ring, and when
// no engine runs one is started, detached, at most once every few seconds.
#include "card/mappedfile.h"
#include "card/midiring.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

namespace card {

enum class EngineRunState : std::uint32_t {
    Stopped = 0,
    Starting = 1,
    Running = 2, // playing through its output
    Silent = 3,  // running, but without sound; the reason says why
};

inline constexpr std::size_t kEngineDeviceSlots = 32;
inline constexpr std::size_t kEngineTextBytes = 256;

struct EngineShared {
    std::uint32_t state; // EngineRunState
    std::uint32_t pid;
    std::uint64_t started_ns;       // CLOCK_MONOTONIC when the running engine started
    std::uint64_t start_attempt_ns; // when a process last started an engine
    std::uint64_t stop_requested;   // non-zero: the engine ends at its next look
    std::uint64_t capture_start_ns; // CLOCK_MONOTONIC of the capture's first sample, 0: none
    std::uint64_t played;           // messages the engine played
    std::uint64_t text_version;     // odd while the texts below are being rewritten
    std::uint32_t open_devices[kEngineDeviceSlots]; // pids with the card's synth device open
    char output[64];
    char soundfont[kEngineTextBytes];
    char reason[kEngineTextBytes];
    char mt32[64];
    std::uint64_t period_frames; // the output's period
    std::uint64_t power_cycles;  // counted by each power cycle: the engine starts afresh
    // The output's level meter and voices (card/outputlevel.h), written with relaxed stores.
    std::uint32_t level_peak;     // float bits: full scale is 1.0
    std::uint32_t level_rms;      // float bits
    std::uint64_t level_clips;    // samples at or past full scale
    std::uint64_t level_stamp_ns; // when the meter was last written, 0: never
    std::uint32_t voices_active;
    std::uint32_t voices_polyphony;
    std::uint64_t reserved[2];
    MidiRing ring;
};
static_assert(std::is_trivially_copyable_v<EngineShared>);
static_assert(sizeof(EngineShared) % 8 == 0);

inline constexpr char kEngineStateFile[] = "awe32-engine.state";
inline constexpr char kEngineExecutableName[] = "awe32engine";
// A process that found the engine alive trusts that for this long before it looks again (the
// engine writes nothing while idle, so an idle card's files stay untouched).
inline constexpr std::uint64_t kEngineCheckIntervalNs = 500'000'000;

// The record of the current Windows directory; null (and `error` set) when it cannot be mapped.
EngineShared* MapEngineShared(std::string* error = nullptr);

// What the card's synthesizer hands on: appended, stamped now; an engine is started if none runs.
void EngineShortMessage(std::uint32_t message);
// False when the ring refuses the message (empty, or longer than kMaxRingMessage): the sender
// must be told it was not played. True also when the card cannot be reached (as a card that is
// switched off, it takes and loses it).
bool EngineLongMessage(const std::uint8_t* data, std::size_t length);

// The card was powered off and on: a running engine ends its notes and forgets what it was
// told. Nothing is started for it.
void EnginePowerCycle();

// The card's synth device was opened or closed by this process: an engine stays while one is
// open, and the open starts it.
void EngineDeviceOpened();
void EngineDeviceClosed();

struct EngineStatus {
    std::string state = "stopped"; // "stopped", "starting", "running", "silent"
    std::string output;
    std::string soundfont;
    std::string reason;
    std::string mt32;
    std::uint32_t pid = 0;
    std::uint64_t received = 0; // messages appended to the ring
    std::uint64_t played = 0;
    std::uint64_t dropped = 0;
    std::uint64_t capture_start_ns = 0;
    std::uint64_t period_frames = 0;
};
EngineStatus ReadEngineStatus();

// By hand: start one (when none runs) and wait until it plays or says why it is silent;
// stop the one that runs and wait until it has ended. False with the reason on failure.
bool StartEngine(std::string* reason, int wait_ms = 10000);
bool StopEngine(std::string* reason, int wait_ms = 10000);

// The engine's program: in bin/ of the tree (a build or the installed prefix) that holds this
// code's program, libplatform.so or driver. Empty when none is found.
std::filesystem::path EngineExecutable();

// Engine side: publish the texts of the status (under the text version).
void PublishEngineTexts(EngineShared& shared, const std::string& output,
                        const std::string& soundfont, const std::string& reason,
                        const std::string& mt32);
// Whether process `pid` lives (a zombie or a stranger's process counts as living).
bool ProcessAlive(std::uint32_t pid);
// Whether the engine named in the record runs: its process lives and is the engine program.
bool EngineLives(const EngineShared& shared);
// Any process left with the synth device open (dead holders are cleared).
bool AnyDeviceOpen(EngineShared& shared);

} // namespace card
