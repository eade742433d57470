#pragma once
// What the MIDI bridge (programs/midibridge) and those who look at it share: the names of its
// input ports, the file where it reports itself, and whether one runs for a Windows directory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The input ports others play into. On the ALSA sequencer each sits in a client of the same
// name; on JACK both sit in one client, kBridgeJackClient.
inline constexpr std::string_view kBridgeSynthPort = "AWE32 MIDI Synth";
inline constexpr std::string_view kBridgeQuintaroPort = "QUINTARO";
inline constexpr std::string_view kBridgeJackClient = "AWE32";
inline constexpr const char* kMidiBridgeProgram = "midibridge";

// True for a client that is one of the bridge's (JACK may add "-01" to a name taken twice).
// Output devices never offer those ports: a song played into them would come back.
bool IsBridgeClientName(std::string_view client);

// What a running bridge reports of itself in MIDIBRIDGE.STATUS of the Windows directory.
struct MidiBridgeStatus {
    struct Port {
        std::string system; // "ALSA" or "JACK"
        std::string name;   // client:port as others see it
        bool operator==(const Port&) const = default;
    };
    std::vector<Port> ports;
    // A system whose ports are not offered now, and why ("the JACK server went away").
    struct Stopped {
        std::string system;
        std::string reason;
        bool operator==(const Stopped&) const = default;
    };
    std::vector<Stopped> stopped;
    // What makes a running port slower than it could be ("JACK events are handed on without
    // real-time priority ...").
    std::vector<std::string> warnings;
    std::int64_t pid = 0;                  // the bridge's process
    std::uint64_t received = 0;            // whole messages that came in
    std::uint64_t delivered = 0;           // handed on and accepted
    std::uint64_t dropped_incomplete = 0;  // cut off, without end, too long, stray bytes
    std::uint64_t dropped_flood = 0;       // more than the bridge could hold at once
    std::uint64_t dropped_undelivered = 0; // refused by the multimedia system or its driver
    bool operator==(const MidiBridgeStatus&) const = default;
};

inline constexpr const char* kMidiBridgeStatusFile = "MIDIBRIDGE.STATUS";

// Writes the status whole (a temporary file renamed over), so a reader never sees half.
bool WriteMidiBridgeStatus(const std::filesystem::path& windows_dir,
                           const MidiBridgeStatus& status);
// Nothing when the file is missing; unknown lines are skipped, bad numbers read as 0.
std::optional<MidiBridgeStatus> ReadMidiBridgeStatus(const std::filesystem::path& windows_dir);

// True while a bridge runs for `windows_dir`: its single-instance socket answers.
bool MidiBridgeRunning(const std::filesystem::path& windows_dir);

} // namespace platform
