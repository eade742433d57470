// awe32record: the card's recorder. Started by `awe32ctl record start FILE` or the card's view,
// one per Windows directory; it follows the card's MIDI ring as a reader of its own (the sound
// engine's reader and status stay untouched) and, when asked to stop, writes what the card
// received as a Standard MIDI File.
#include "card/enginestate.h"
#include "card/monotonicclock.h"
#include "card/recorderstate.h"
#include "platform/program/commandline.h"
#include "platform/windows/atomicfile.h"
#include "platform/windows/midifile.h"
#include "platform/windows/singleinstance.h"
#include "platform/windows/windir.h"
#include "programs/daemon/daemonstart.h"
#include "programs/midirecorder/recording.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kUsage[] = R"(Usage: awe32record [--detach] FILE.mid
Records what the AWE32 card of the Windows directory ($WINDIR) receives, from
every program, into FILE.mid (a Standard MIDI File, format 1, a track a
channel) until it is asked to stop: `awe32ctl record stop`, or the view's Stop
button. Start it with `awe32ctl record start FILE.mid`.

Options:
  --detach     run in the background (the first process ends once it records)
  -h, --help   show this help
  --version    show the version
)";

// The ring holds 4,096 slots; at this pace it is followed up to 800,000 messages a second.
constexpr auto kPoll = std::chrono::milliseconds(5);
// The project's reader takes files up to this size: a recording stops before it.
constexpr std::size_t kMaxRecordingBytes = platform::kMaxMidiFileBytes - 4096;

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

void Finish(card::RecorderShared& shared, const std::string& path, const std::string& result) {
    card::PublishRecorderTexts(shared, path, result);
    __atomic_fetch_add(&shared.finished, 1, __ATOMIC_ACQ_REL);
    __atomic_store_n(&shared.state, static_cast<std::uint32_t>(card::RecorderRunState::Idle),
                     __ATOMIC_RELEASE);
    __atomic_store_n(&shared.pid, 0u, __ATOMIC_RELEASE);
}

int Run(programs::DaemonStart& start, const std::filesystem::path& path) {
    std::string error;
    card::RecorderShared* recorder = card::MapRecorderShared(&error);
    card::EngineShared* engine = card::MapEngineShared(&error);
    if (!recorder || !engine)
        return start.Fail("the card cannot be reached: " + error);
    card::RecorderShared& shared = *recorder;
    const std::filesystem::path windir = platform::WindowsDirectory();
    platform::SingleInstance instance("AWE32RECORD", windir);
    if (!instance.Acquire())
        return start.Fail("the card records already");

    // From the moment it runs on: what the card receives after the start command.
    card::RingReader reader(engine->ring, card::RingReader::kFollower);
    __atomic_store_n(&shared.stop_requested, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&shared.events, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&shared.lost, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&shared.started_ns, card::MonotonicNowNs(), __ATOMIC_RELEASE);
    __atomic_store_n(&shared.pid, static_cast<std::uint32_t>(getpid()), __ATOMIC_RELEASE);
    card::PublishRecorderTexts(shared, path.string(), "");
    __atomic_store_n(&shared.state, static_cast<std::uint32_t>(card::RecorderRunState::Recording),
                     __ATOMIC_RELEASE);
    start.Ready();

    std::vector<card::RingMessage> messages;
    std::size_t bytes = 0;
    bool full = false;
    card::RingMessage message;
    // Everything the ring holds now; false once the file would be full.
    const auto take = [&] {
        while (reader.Next(message, card::MonotonicNowNs())) {
            bytes += recorder::RecordedBytes(message);
            if (bytes > kMaxRecordingBytes)
                return false;
            messages.push_back(std::move(message));
        }
        __atomic_store_n(&shared.events, messages.size(), __ATOMIC_RELAXED);
        __atomic_store_n(&shared.lost, reader.lost(), __ATOMIC_RELAXED);
        return true;
    };
    while (!g_stop && !full && !__atomic_load_n(&shared.stop_requested, __ATOMIC_ACQUIRE)) {
        std::this_thread::sleep_for(kPoll);
        full = !take();
        if (!std::filesystem::exists(windir))
            break; // the Windows directory is gone, and its card with it
    }
    if (!full)
        full = !take(); // what came before the stop request
    __atomic_store_n(&shared.state, static_cast<std::uint32_t>(card::RecorderRunState::Writing),
                     __ATOMIC_RELEASE);

    const recorder::Recording recording = recorder::BuildRecording(messages);
    std::string why;
    const std::vector<std::uint8_t> file = recorder::WriteSmf(recording.file, &why);
    std::string result;
    if (file.empty()) {
        result = "not written: " + why;
    } else if (!platform::ReplaceFileContents(path, file, &why)) {
        result = "cannot write " + path.string() + ": " + why;
    } else {
        result = "wrote " + std::to_string(recording.kept) + " messages to " + path.string();
        if (recording.skipped)
            result += " (" + std::to_string(recording.skipped) + " without a file event left out)";
        if (reader.lost())
            result += " (" + std::to_string(reader.lost()) + " lost)";
        if (full)
            result += " (stopped: the file was full)";
    }
    Finish(shared, path.string(), result);
    return file.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    bool detach = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (const auto code = platform::StandardOption(word, "awe32record", kUsage))
            return *code;
        if (word == "--detach")
            detach = true;
        else if (file.empty() && !word.empty() && word[0] != '-')
            file = word;
        else
            return platform::BadCommandLine("awe32record", "unknown argument '" + word + "'");
    }
    if (file.empty())
        return platform::BadCommandLine("awe32record", "no file given");
    programs::DaemonStart start("awe32record");
    if (detach && !start.Detach())
        return start.Fail("cannot start in the background");
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        return Run(start, std::filesystem::absolute(file));
    } catch (const std::exception& e) {
        return start.Fail(e.what());
    }
}
