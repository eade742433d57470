/*
 * Starts and stops the recorder process, which shares no call with this code: both sides meet in
 * the shared record that the recorder fills in. A status snapshot is taken before acting, then the
 * record is polled until it differs from that snapshot or the wait runs out. The count of finished
 * recordings tells a new ending from an old one whose result text is still there.
 */
#include "programs/midirecorder/recordercontrol.h"

#include "card/recorderstate.h"
#include "platform/windows/programstart.h"
#include "platform/windows/windir.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace recorder {

namespace {

constexpr int kPollMs = 10;

void Say(std::string* to, const std::string& text) {
    if (to)
        *to = text;
}

} // namespace

bool StartRecording(const std::filesystem::path& file, std::string* reason, int wait_ms) {
    std::string error;
    card::RecorderShared* shared = card::MapRecorderShared(&error);
    if (!shared) {
        Say(reason, "the card cannot be reached: " + error);
        return false;
    }
    const card::RecorderStatus before = card::ReadRecorderStatus();
    if (before.state != "idle") {
        Say(reason, "the card records already, into " + before.path);
        return false;
    }
    // The recorder publishes the path it was given, made absolute, and the wait below compares
    // against it, so a relative name would not match.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    if (ec || file.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) {
        Say(reason, "no folder for " + file.string());
        return false;
    }
    const std::string program = platform::ProgramDirectory() + kRecorderProgram;
    if (access(program.c_str(), X_OK) != 0) {
        Say(reason, std::string("the recorder program ") + kRecorderProgram + " is not installed");
        return false;
    }
    if (!platform::StartDetached({program, "--detach", path.string()})) {
        Say(reason, "the recorder cannot be started");
        return false;
    }
    // Only the sleeps are counted, so the real wait runs a little over: 10000 ms gives 1001 looks,
    // and 0 still gives one.
    for (int waited = 0; waited <= wait_ms; waited += kPollMs) {
        const card::RecorderStatus now = card::ReadRecorderStatus();
        if (now.state == "recording" && now.path == path.string())
            return true;
        // It began and ended between two looks; its result is published before the count rises.
        if (now.finished != before.finished) {
            Say(reason, now.result);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    Say(reason, "the recorder did not start within " + std::to_string(wait_ms) + " ms");
    return false;
}

bool StopRecording(std::string* result, int wait_ms) {
    std::string error;
    card::RecorderShared* shared = card::MapRecorderShared(&error);
    if (!shared) {
        Say(result, "the card cannot be reached: " + error);
        return false;
    }
    const card::RecorderStatus before = card::ReadRecorderStatus();
    if (before.state == "idle") {
        Say(result, "the card does not record");
        return false;
    }
    // A starting recorder clears this flag before it reports recording, so an old request does not
    // end the next one.
    __atomic_store_n(&shared->stop_requested, 1, __ATOMIC_RELEASE);
    for (int waited = 0; waited <= wait_ms; waited += kPollMs) {
        const card::RecorderStatus now = card::ReadRecorderStatus();
        if (now.finished != before.finished || now.state == "idle") {
            Say(result, now.result);
            // Results such as "cannot write ..." also end a recording but count as failure.
            return now.finished != before.finished && now.result.rfind("wrote ", 0) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    Say(result, "the recorder (pid " + std::to_string(before.pid) + ") did not end");
    return false;
}

} // namespace recorder
