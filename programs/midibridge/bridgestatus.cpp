/*
 * Stores a bridge's status as lines of key=value, reads it back, and recognizes the bridge's own
 * client names. Writer and reader share the kCounters table and the file name, so the two
 * directions stay in step. The reader takes each line as one entry, so the writer flattens free
 * text first.
 */
#include "programs/midibridge/bridgestatus.h"

#include "platform/windows/atomicfile.h"
#include "platform/windows/singleinstance.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Ties a key in the file to the member it stands for, so one loop can write the counters and
// another can read them. A new row in the table serves both.
struct Counter {
    const char* key;
    std::uint64_t MidiBridgeStatus::*field;
};
constexpr Counter kCounters[] = {
    {"received", &MidiBridgeStatus::received},
    {"delivered", &MidiBridgeStatus::delivered},
    {"dropped_incomplete", &MidiBridgeStatus::dropped_incomplete},
    {"dropped_flood", &MidiBridgeStatus::dropped_flood},
    {"dropped_undelivered", &MidiBridgeStatus::dropped_undelivered},
};

// Port names come from other programs: a line break in one must not make a line of its own.
std::string OneLine(std::string text) {
    // Unflattened, a port named "x" with a line break and "pid=1" after it would be read back as a
    // pid line.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

bool IsBridgeClientName(std::string_view client) {
    for (std::string_view ours : {kBridgeSynthPort, kBridgeQuintaroPort, kBridgeJackClient}) {
        // substr stops at the end of a shorter client name, which then simply compares unequal.
        if (client.substr(0, ours.size()) != ours)
            continue;
        // What follows the name decides: "AWE32-01" matches, "AWE32-1" does not. A wrong ending
        // moves on to the next name instead of failing, because "AWE32" also begins the synth
        // port's name.
        const std::string_view rest = client.substr(ours.size());
        if (rest.empty())
            return true;
        // JACK's renaming: "-" and two digits.
        if (rest.size() == 3 && rest[0] == '-' && rest[1] >= '0' && rest[1] <= '9' &&
            rest[2] >= '0' && rest[2] <= '9')
            return true;
    }
    return false;
}

bool WriteMidiBridgeStatus(const fs::path& windows_dir, const MidiBridgeStatus& status) {
    std::ostringstream text;
    text << "pid=" << status.pid << '\n';
    // The reader splits at the first space, so the name may contain spaces but the system must
    // not.
    for (const auto& port : status.ports)
        text << "port=" << OneLine(port.system) << ' ' << OneLine(port.name) << '\n';
    for (const auto& stopped : status.stopped)
        text << "stopped=" << OneLine(stopped.system) << ' ' << OneLine(stopped.reason) << '\n';
    for (const auto& warning : status.warnings)
        text << "warning=" << OneLine(warning) << '\n';
    for (const Counter& counter : kCounters)
        text << counter.key << '=' << status.*counter.field << '\n';
    // Whole or not at all, 0644 whatever the umask, never through a link in a temporary's place.
    const std::string bytes = text.str();
    // This only points into bytes, which has to live until the call below returns.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return ReplaceFileContents(windows_dir / kMidiBridgeStatusFile,
                               std::span<const std::uint8_t>(data, bytes.size()));
}

std::optional<MidiBridgeStatus> ReadMidiBridgeStatus(const fs::path& windows_dir) {
    std::ifstream in(windows_dir / kMidiBridgeStatusFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    MidiBridgeStatus status;
    for (std::string line; std::getline(in, line);) {
        // Only the first equals sign separates, so "warning=a=b" keeps "a=b" as its value.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "pid") {
            // Without leading digits from_chars leaves pid at its default of 0.
            std::from_chars(value.data(), value.data() + value.size(), status.pid);
            continue;
        }
        if (key == "warning") {
            status.warnings.push_back(value);
            continue;
        }
        if (key == "port" || key == "stopped") {
            const auto space = value.find(' ');
            // An entry without a space has no second part and is dropped.
            if (space == std::string::npos)
                continue;
            std::string first = value.substr(0, space);
            std::string rest = value.substr(space + 1);
            if (key == "port")
                status.ports.push_back({std::move(first), std::move(rest)});
            else
                status.stopped.push_back({std::move(first), std::move(rest)});
            continue;
        }
        for (const Counter& counter : kCounters) {
            if (key != counter.key)
                continue;
            std::uint64_t number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value has to be a number that fits: "12" gives 12, while "12x" stops early
            // and gives 0, as does one too large for 64 bits. If a key is repeated, the last line
            // wins.
            status.*counter.field =
                (error == std::errc() && end == value.data() + value.size()) ? number : 0;
        }
    }
    return status;
}

// Does not consult the status file, whose presence shows only that one was written at some time.
bool MidiBridgeRunning(const fs::path& windows_dir) {
    return SingleInstance::Running(kMidiBridgeProgram, windows_dir);
}

} // namespace platform
