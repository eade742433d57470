/*
 * Starts and ends the external programs of MIDI tests and gives the tests ports to talk to them.
 * Spawn sends a program's output to a log file, and EndProcess signals and reaps it; the JACK
 * server and the bridge both rest on these two. Readiness is found by polling with a time limit: a
 * probe client for the server, the status file for the bridge, the port list for a sender.
 * Incoming messages reach a recording port on RtMidi's thread and pass to the test under a mutex.
 */
#include "tests/support/midiports.h"

#include "platform/windows/windir.h"
#include "programs/midibridge/bridgestatus.h"
#include "tests/support/testwindir.h"

#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

void Silent(const char*) {}

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // In "/usr/bin:/bin" the first colon is at 8, so the next entry starts at 9; the last one has
    // no colon and substr stops at the end of the string. Empty entries are skipped.
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Returns the child's id, or -1 when it could not be started. The log is truncated at each start,
// so after a restart it holds the new run alone.
pid_t Spawn(const std::vector<std::string>& words, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of descriptor 1, so that errors land in the same log as normal
    // output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // argv needs writable strings, and its pointers lead into this copy, which has to stay
    // unchanged until the spawn call returns.
    std::vector<std::string> copy = words;
    for (auto& word : copy)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Sends `signal`, waits up to `wait`; then SIGKILL. The exit code, or 128 + signal.
int EndProcess(pid_t pid, int signal, std::chrono::milliseconds wait) {
    kill(pid, signal);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, wait);
    if (!ended) {
        // The blocking wait after SIGKILL reaps the child, so no zombie remains. The result -1
        // tells a forced end from an exit code or a signal: a program ended by SIGTERM itself
        // gives 128 + 15 = 143.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Tail(const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

} // namespace

bool JackServer::Installed() {
    return OnPath("jackd");
}

JackServer::JackServer() {
    // Process id and counter together keep names apart between test programs running at once and
    // between servers of one program.
    static std::atomic<int> serial{0};
    name_ = "meridola-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    log_ = std::filesystem::temp_directory_path() / (name_ + ".log");
    if (const char* old = std::getenv("JACK_DEFAULT_SERVER")) {
        had_server_ = true;
        old_server_ = old;
    }
    // Set before Start, because the probe client there finds the server through this variable, as
    // do programs spawned later.
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    Start();
}

void JackServer::Stop() {
    if (pid_ > 0)
        EndProcess(pid_, SIGTERM, std::chrono::seconds(5));
    pid_ = -1;
    ok_ = false;
}

bool JackServer::Start() {
    Stop();
    error_.clear();
    // -r: no realtime scheduling, which root in a container and a normal user may both lack.
    // -S: synchronous, so a client late under load delays a cycle instead of losing it.
    pid_ = Spawn({"jackd", "-n", name_, "-r", "-S", "-t", "2000", "-d", "dummy", "-r", "48000",
                  "-p", "128", "-C", "0", "-P", "0"},
                 log_);
    if (pid_ < 0) {
        error_ = "jackd could not be started";
        return false;
    }
    // The probe below fails repeatedly while the server comes up, and JACK would print a message
    // each time. The setting holds for the whole process.
    jack_set_error_function(Silent);
    jack_set_info_function(Silent);
    // Ready once it takes a client; a server that fails ends, and the wait is bounded.
    ok_ = WaitUntil(
        [&] {
            int status = 0;
            // A server that has ended also stops the wait. Its pid_ of -1 marks the case, and the
            // check after the wait turns the result into a failure; the child is reaped here, so
            // Stop must not wait for it again.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            jack_status_t jack_status{};
            jack_client_t* client =
                jack_client_open("meridola-test-probe", JackNoStartServer, &jack_status);
            if (client == nullptr)
                return false;
            jack_client_close(client);
            return true;
        },
        std::chrono::seconds(15));
    if (pid_ < 0)
        ok_ = false;
    if (!ok_)
        error_ = "jackd did not come up:\n" + Tail(log_);
    return ok_;
}

JackServer::~JackServer() {
    Stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
    if (had_server_)
        setenv("JACK_DEFAULT_SERVER", old_server_.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

RecordingPort::RecordingPort(RtMidi::Api api, const std::string& client, const std::string& port) {
    in_ = std::make_unique<RtMidiIn>(api, client, 4096);
    // Lets through SysEx, timing and active sensing messages, which RtMidi drops by default.
    in_->ignoreTypes(false, false, false);
    // Set before the port opens, so messages go to the callback from the first one on.
    in_->setCallback(&RecordingPort::Arrived, this);
    in_->openVirtualPort(port);
}

RecordingPort::~RecordingPort() {
    // The input has to go first: in_ is declared before the mutex and the message list, so by
    // default it would be destroyed after them, while its callback could still use them.
    Close();
}

void RecordingPort::Close() {
    in_.reset();
}

void RecordingPort::Arrived(double, std::vector<unsigned char>* message, void* self) {
    auto* port = static_cast<RecordingPort*>(self);
    std::lock_guard lock(port->mutex_);
    port->messages_.emplace_back(message->begin(), message->end());
    port->arrived_.notify_all();
}

// The count is cumulative, since the list is not emptied: after two messages, waiting for one more
// means asking for 3. The result is a copy and can hold fewer messages after a timeout, or more
// than asked for.
std::vector<MidiBytes> RecordingPort::WaitFor(std::size_t count,
                                              std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    return messages_;
}

std::string BridgePortName(RtMidi::Api api, std::string_view port) {
    const std::string_view client = api == RtMidi::UNIX_JACK ? platform::kBridgeJackClient : port;
    return std::string(client) + ":" + std::string(port);
}

namespace {

constexpr const char* kSenderClient = "meridola-test-sender";

// Whether a port of the test's sender is connected to the JACK port `port_name`.
bool SenderConnected(const std::string& port_name) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("meridola-test-look", JackNoStartServer, &status);
    if (client == nullptr)
        return -1;
    bool connected = false;
    // The port belongs to another client, which is why all connections are asked of the server;
    // the plain query serves a client's own ports.
    if (jack_port_t* port = jack_port_by_name(client, port_name.c_str()))
        if (const char** names = jack_port_get_all_connections(client, port)) {
            for (int i = 0; names[i] != nullptr; ++i)
                connected = connected || std::string(names[i]).rfind(kSenderClient, 0) == 0;
            jack_free(names);
        }
    jack_client_close(client);
    return connected;
}

} // namespace

SendingPort::SendingPort(RtMidi::Api api, const std::string& target) {
    out_ = std::make_unique<RtMidiOut>(api, kSenderClient);
    std::string name;
    WaitUntil(
        [&] {
            const unsigned count = out_->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                name = out_->getPortName(i);
                if (name.rfind(target, 0) == 0) {
                    // Port numbers hold for the current listing, so the port is opened as soon as
                    // its name matches.
                    out_->openPort(i, "out");
                    // JACK connects in the server's own time: what is sent before is lost.
                    if (api == RtMidi::UNIX_JACK)
                        WaitUntil([&] { return SenderConnected(name); }, std::chrono::seconds(5));
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(10));
}

BridgeProcess::BridgeProcess() {
    // The log gets a folder of its own, which the destructor removes whole through parent_path.
    log_ = MakeTempFolder("midibridge") / "log";
    pid_ = Spawn({(BinDir() / "midibridge").string()}, log_);
}

BridgeProcess::~BridgeProcess() {
    if (pid_ > 0)
        Stop();
    std::error_code ignored;
    std::filesystem::remove_all(log_.parent_path(), ignored);
}

// A child can be reaped just once, so its end and exit code are remembered here for later calls
// and for Stop.
bool BridgeProcess::Running() {
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    ended_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

bool BridgeProcess::WaitForPorts(std::size_t ports, std::chrono::milliseconds timeout) {
    const auto windir = platform::WindowsDirectory();
    return WaitUntil(
               [&] {
                   // Ends the wait early when the bridge has died; the Running call after the wait
                   // then makes the result false.
                   if (!Running())
                       return true;
                   const auto status = platform::ReadMidiBridgeStatus(windir);
                   return status && status->ports.size() >= ports;
               },
               timeout) &&
           Running();
}

int BridgeProcess::Stop(int signal) {
    if (pid_ <= 0)
        return -1;
    // A bridge that ended by itself gets no signal, and its remembered code is returned. Clearing
    // pid_ makes a second Stop return -1.
    if (!Running()) {
        pid_ = -1;
        return exit_code_;
    }
    const int code = EndProcess(pid_, signal, std::chrono::seconds(10));
    pid_ = -1;
    return code;
}

std::string BridgeProcess::Output() const {
    return ReadFile(log_);
}

} // namespace testsupport
