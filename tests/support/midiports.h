#pragma once
// MIDI port systems for tests: a JACK server of the test's own (jackd's dummy back end, no
// sound hardware, no realtime), a test client's port that records what arrives, a sender,
// and the bridge run as a program and ended by its id.
#include <RtMidi.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testsupport {

using MidiBytes = std::vector<std::uint8_t>;

// jackd -n <own name> -r -d dummy, and $JACK_DEFAULT_SERVER pointing at it for this process
// and the programs it starts. Ended by its process id.
class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    static bool Installed(); // jackd is on PATH
    bool ok() const { return ok_; }
    // Ends the server by its id (SIGTERM), as when it goes away under its clients.
    void Stop();
    // Starts it again on the same name; ok() says whether it came up.
    bool Start();
    const std::string& error() const { return error_; } // with the end of jackd's log
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool ok_ = false;
    std::string error_;
    std::string old_server_;
    bool had_server_ = false;
};

// The bridge's input port `port` ("QUINTARO") as RtMidi names it on `api`, without the ALSA
// address: "QUINTARO:QUINTARO" on the ALSA sequencer, "AWE32:QUINTARO" on JACK.
std::string BridgePortName(RtMidi::Api api, std::string_view port);

// A writable port of a test client ("client:port" as RtMidi names it) that keeps every
// message it receives.
class RecordingPort {
public:
    RecordingPort(RtMidi::Api api, const std::string& client, const std::string& port);
    ~RecordingPort();
    // Waits until `count` messages arrived, or `timeout`; returns what arrived.
    std::vector<MidiBytes> WaitFor(std::size_t count, std::chrono::milliseconds timeout);
    void Close(); // the port vanishes

private:
    static void Arrived(double, std::vector<unsigned char>* message, void* self);
    std::unique_ptr<RtMidiIn> in_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<MidiBytes> messages_;
};

// A test client's output port connected to the writable port whose RtMidi name begins with
// `target` ("QUINTARO:QUINTARO"). ok() is false when no such port appeared within a while.
class SendingPort {
public:
    SendingPort(RtMidi::Api api, const std::string& target);
    bool ok() const { return out_ && out_->isPortOpen(); }
    void Send(const MidiBytes& bytes) { out_->sendMessage(&bytes); }
    void Close() { out_.reset(); }

private:
    std::unique_ptr<RtMidiOut> out_;
};

// The bridge as a program of the test, for the current $WINDIR; ended by its id (SIGINT).
class BridgeProcess {
public:
    BridgeProcess();
    ~BridgeProcess();
    bool ok() const { return pid_ > 0; }
    // Waits for its status file to name `ports` ports; false when it ended or took too long.
    bool WaitForPorts(std::size_t ports, std::chrono::milliseconds timeout);
    bool Running();
    // `signal` (SIGINT: Ctrl+C), then the exit code (or 128 + signal); -1 when it did not end
    // in time.
    int Stop(int signal = SIGINT);
    pid_t pid() const { return pid_; }
    std::string Output() const; // what it printed

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exit_code_ = -1;
    std::filesystem::path log_;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        struct timespec pause {
            0, 20 * 1000 * 1000
        };
        nanosleep(&pause, nullptr);
    }
}

} // namespace testsupport
