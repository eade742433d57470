// midibridge: input ports "AWE32 MIDI Synth" and "QUINTARO" on the ALSA sequencer and on
// JACK, whatever reaches them handed to the card's synth and to QUINTARO through the
// multimedia system, as any program plays them. One bridge per Windows directory.
#include "platform/midiports/jackinputs.h"
#include "platform/midiports/portsystems.h"
#include "platform/program/commandline.h"
#include "platform/windows/midiout.h"
#include "platform/windows/midistream.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/singleinstance.h"
#include "platform/windows/windir.h"
#include "programs/daemon/daemonstart.h"
#include "programs/midibridge/bridgestatus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char kUsage[] = R"(Usage: midibridge [--detach]
Offers the card's synth and QUINTARO as MIDI input ports that any sequencer
or keyboard can play: "AWE32 MIDI Synth" and "QUINTARO", on the ALSA
sequencer (each in a client of its own name) and on JACK (both in the client
"AWE32", on $JACK_DEFAULT_SERVER or the default server), each where it can be
reached. The JACK ports come back when a server that went away returns.
Runs until Ctrl+C; one bridge per Windows directory ($WINDIR).
`awe32ctl status` shows its ports and counts.

Options:
  --detach     run in the background (the first process ends once it runs)
  -h, --help   show this help
  --version    show the version
)";

// A message begun and then silent this long lost its sender.
constexpr auto kStaleMessage = std::chrono::seconds(1);
// How often the bridge looks after its ports and its status; the status file is written only
// when something in it changed.
constexpr auto kTick = std::chrono::milliseconds(250);
// How often a JACK server is looked for while there is none.
constexpr auto kJackRetry = std::chrono::seconds(1);

struct Counts {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> flood{0};
    std::atomic<std::uint64_t> undelivered{0};
};

MMRESULT Deliver(HMIDIOUT handle, const std::uint8_t* bytes, std::size_t count) {
    if (bytes[0] != 0xF0)
        return midiOutShortMsg(handle, PackShortMidi(bytes, count));
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes);
    header.dwBufferLength = static_cast<std::uint32_t>(count);
    MMRESULT result = midiOutPrepareHeader(handle, &header, sizeof header);
    if (result != MMSYSERR_NOERROR)
        return result;
    result = midiOutLongMsg(handle, &header, sizeof header);
    // Our drivers finish a buffer before the call returns; one that has not is given back.
    if (result == MMSYSERR_NOERROR && !(header.dwFlags & MHDR_DONE)) {
        midiOutReset(handle);
        result = MMSYSERR_ERROR;
    }
    midiOutUnprepareHeader(handle, &header, sizeof header);
    return result;
}

// One target's device, played from the thread of whichever port a message came in on: no hop
// between a port and the device, so nothing the main thread does delays a note. The lock keeps
// two ports' messages apart.
class Device {
public:
    explicit Device(HMIDIOUT handle, Counts& counts) : handle_(handle), counts_(counts) {}
    void Play(const std::uint8_t* bytes, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (Deliver(handle_, bytes, count) == MMSYSERR_NOERROR)
            counts_.delivered++;
        else
            counts_.undelivered++;
    }

private:
    const HMIDIOUT handle_;
    Counts& counts_;
    std::mutex mutex_;
};

// Wakes the main thread for good when the bridge is to end.
class Stop {
public:
    // False once stopped; otherwise waits until then or `until`.
    bool Wait(Clock::time_point until) {
        std::unique_lock lock(mutex_);
        return !stopped_.wait_until(lock, until, [this] { return stopped_flag_; });
    }
    void Now() {
        std::lock_guard lock(mutex_);
        stopped_flag_ = true;
        stopped_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopped_flag_ = false;
};

// What one input port's sender sends, taken apart into whole messages for one target. Fed on
// the port's thread, looked after on the main one.
class Stream : MidiStreamParser::Sink {
public:
    Stream(Device& device, Counts& counts) : device_(device), counts_(counts) {}
    // `cut`: what is left pending after these bytes was cut off by its sender.
    void Feed(const std::uint8_t* bytes, std::size_t count, bool cut = false) {
        std::lock_guard lock(mutex_);
        last_byte_ = Clock::now();
        parser_.Feed(bytes, count, *this);
        if (cut && parser_.Pending())
            parser_.Abandon();
    }
    // True when nothing came for a while; a message begun before that is dropped.
    bool Quiet(Clock::time_point now) {
        std::lock_guard lock(mutex_);
        if (now - last_byte_ <= kStaleMessage)
            return false;
        if (parser_.Pending())
            parser_.Abandon();
        return true;
    }
    void Cut() { Feed(nullptr, 0, true); }
    std::uint64_t Dropped() {
        std::lock_guard lock(mutex_);
        return parser_.dropped();
    }

private:
    void Message(const std::uint8_t* bytes, std::size_t count) override {
        if (count == 1 && bytes[0] == 0xFE)
            return; // active sensing keeps the link alive; it is nothing to play
        counts_.received++;
        device_.Play(bytes, count);
    }

    Device& device_;
    Counts& counts_;
    std::mutex mutex_;
    MidiStreamParser parser_;
    Clock::time_point last_byte_{};
};

// An ALSA sequencer input port, through RtMidi.
struct AlsaPort {
    std::string name;
    Stream* stream = nullptr; // the bridge's
    std::unique_ptr<RtMidiIn> in;
    midiports::ErrorTrap trap;
    // RtMidi holds everything after a SysEx start until some event ends with F7; a sender that
    // never sends one would hold the port's messages for ever. When the port has been quiet a
    // while, the bridge sends it a lone F7 of its own from this port, and drops what was cut.
    std::unique_ptr<RtMidiOut> flusher;
    midiports::ErrorTrap flusher_trap;
    std::atomic<bool> flush_sent{false};

    static void Arrived(double, std::vector<unsigned char>* message, void* self) {
        auto* port = static_cast<AlsaPort*>(self);
        if (message == nullptr || message->empty())
            return;
        if (message->back() == 0xF7 && port->flush_sent.exchange(false)) {
            // Our own F7: what it ended was cut off by its sender.
            port->stream->Feed(message->data(), message->size() - 1, true);
            return;
        }
        port->stream->Feed(message->data(), message->size());
    }
    void Tick(Clock::time_point now) {
        if (!stream->Quiet(now) || !flusher || flush_sent)
            return;
        const std::uint8_t end = 0xF7;
        flush_sent = true;
        // Counts as a byte: the next flush comes a while after this one returned.
        stream->Feed(nullptr, 0);
        flusher->sendMessage(&end, 1);
    }
};

// The JACK ports, both in one client; gone with their server, and back when one runs again.
class JackPorts : public midiports::JackInputs::Sink {
public:
    JackPorts(std::vector<std::string> names, std::vector<Stream*> streams)
        : names_(std::move(names)), streams_(std::move(streams)) {}
    void Event(std::size_t port, const std::uint8_t* bytes, std::size_t count) override {
        streams_[port]->Feed(bytes, count);
    }
    void Lost(std::size_t, std::uint64_t events) override {
        counts->received += events;
        counts->flood += events;
    }
    // Opens the client when it has none and the time has come; lets it go when its server
    // went away. Cheap while nothing changes.
    void Tick(Clock::time_point now) {
        if (inputs_ && inputs_->Gone()) {
            reason_ = inputs_->GoneReason();
            inputs_.reset();
            for (Stream* stream : streams_)
                stream->Cut();
            std::cout << "midibridge: JACK ports stopped: " << reason_ << std::endl;
            next_try_ = now + kJackRetry;
        }
        for (Stream* stream : streams_)
            stream->Quiet(now);
        if (inputs_ || now < next_try_)
            return;
        next_try_ = now + kJackRetry;
        std::string error;
        inputs_ =
            midiports::JackInputs::Open(std::string(kBridgeJackClient), names_, *this, &error);
        if (!inputs_) {
            if (reason_.empty())
                reason_ = error;
            return;
        }
        reason_.clear();
        for (const std::string& name : inputs_->PortNames())
            std::cout << "midibridge: JACK port \"" << name << "\"" << std::endl;
    }
    bool Running() const { return inputs_ != nullptr; }
    void Report(MidiBridgeStatus& status) const {
        if (inputs_) {
            for (const std::string& name : inputs_->PortNames())
                status.ports.push_back({"JACK", name});
            if (!inputs_->PriorityProblem().empty())
                status.warnings.push_back("JACK " + inputs_->PriorityProblem());
        } else {
            status.stopped.push_back({"JACK", reason_});
        }
    }
    void Close() { inputs_.reset(); }

    Counts* counts = nullptr;

private:
    const std::vector<std::string> names_;
    const std::vector<Stream*> streams_;
    std::unique_ptr<midiports::JackInputs> inputs_;
    std::string reason_;
    Clock::time_point next_try_{};
};

struct Target {
    const char* port;
    HMIDIOUT handle = 0;
    bool open = false;
};

// The card's synth as MERIDOLA finds it (the last device of its name), QUINTARO by its name.
int FindDevice(int target) {
    int found = -1;
    const std::uint16_t count = midiOutGetNumDevs();
    for (std::uint16_t d = 0; d < count; ++d) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(d, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        const std::string name(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
        if (target == 0 ? IsCardMidiDeviceName(name) : name == "Quintaro")
            found = d;
    }
    return found;
}

// The ports named like ours ("client:port" both `name`), by their RtMidi names.
std::vector<std::string> OwnPortCandidates(RtMidi::Api api, const std::string& name) {
    std::vector<std::string> found;
    midiports::ErrorTrap trap;
    try {
        RtMidiOut out(api, "MERIDOLA bridge");
        trap.Attach(out);
        const unsigned count = out.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string rtmidi_name = out.getPortName(i);
            const auto parts = midiports::SplitPortName(api, rtmidi_name);
            if (IsBridgeClientName(parts.client) && parts.port == name)
                found.push_back(rtmidi_name);
        }
    } catch (const RtMidiError&) {
    }
    return found;
}

// Connects the port's flusher to the port just opened: the one of its name that was not
// there before. Without a single such port there is no flusher.
void OpenFlusher(AlsaPort& port, const std::vector<std::string>& before) {
    constexpr RtMidi::Api api = RtMidi::LINUX_ALSA;
    try {
        auto out = std::make_unique<RtMidiOut>(api, "MERIDOLA bridge");
        port.flusher_trap.Attach(*out);
        bool found = false;
        for (int attempt = 0; attempt < 50 && !found; ++attempt) {
            const unsigned count = out->getPortCount();
            int ours = -1;
            int fresh = 0;
            for (unsigned i = 0; i < count; ++i) {
                const std::string rtmidi_name = out->getPortName(i);
                const auto parts = midiports::SplitPortName(api, rtmidi_name);
                if (!IsBridgeClientName(parts.client) || parts.port != port.name)
                    continue;
                if (std::find(before.begin(), before.end(), rtmidi_name) == before.end()) {
                    ours = static_cast<int>(i);
                    ++fresh;
                }
            }
            if (fresh == 1) {
                out->openPort(static_cast<unsigned>(ours), "flush");
                found = out->isPortOpen();
            } else {
                usleep(10000); // the new port may take a moment to be listed
            }
        }
        if (found)
            port.flusher = std::move(out);
    } catch (const RtMidiError&) {
    }
}

// Offers the ALSA sequencer's two ports, those of `targets` that are open.
std::vector<std::unique_ptr<AlsaPort>> OpenAlsaPorts(const Target (&targets)[2],
                                                     Stream* const (&streams)[2]) {
    constexpr RtMidi::Api api = RtMidi::LINUX_ALSA;
    std::vector<std::unique_ptr<AlsaPort>> ports;
    if (!midiports::Available(api))
        return ports;
    for (int t = 0; t < 2; ++t) {
        if (!targets[t].open)
            continue;
        auto port = std::make_unique<AlsaPort>();
        port->name = targets[t].port;
        try {
            // The client takes the port's name, so `aconnect KEYBOARD "AWE32 MIDI Synth"`
            // finds it.
            port->in = std::make_unique<RtMidiIn>(api, port->name, 1024);
        } catch (const RtMidiError& e) {
            std::cerr << "midibridge: ALSA: " << e.what() << '\n';
            continue;
        }
        port->stream = streams[t];
        port->trap.Attach(*port->in);
        port->in->ignoreTypes(false, false, false);
        port->in->setCallback(&AlsaPort::Arrived, port.get());
        const auto before = OwnPortCandidates(api, port->name);
        port->in->openVirtualPort(port->name);
        OpenFlusher(*port, before);
        if (port->trap.failed) {
            std::cerr << "midibridge: ALSA port \"" << port->name << "\": " << port->trap.text
                      << '\n';
            continue;
        }
        std::cout << "midibridge: ALSA port \"" << port->name << ":" << port->name << "\"\n";
        ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace

int main(int argc, char** argv) {
    bool detach = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (const auto code = StandardOption(word, "midibridge", kUsage))
            return *code;
        if (word != "--detach")
            return BadCommandLine("midibridge", "unknown argument '" + word + "'");
        detach = true;
    }
    programs::DaemonStart start("midibridge");
    if (detach && !start.Detach())
        return start.Fail("cannot start in the background");
    // The signals that end the bridge go to one thread of its own, which wakes the main
    // thread at once; every thread started from here on (RtMidi's, JACK's) inherits the mask.
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // The lock first: a starter hears "started" only from the bridge that holds it.
    const auto windir = WindowsDirectory();
    SingleInstance instance(kMidiBridgeProgram, windir);
    if (!instance.Acquire())
        return start.Fail("a bridge already runs for " + windir.string());

    Target targets[2] = {{kBridgeSynthPort.data()}, {kBridgeQuintaroPort.data()}};
    for (int t = 0; t < 2; ++t) {
        const int device = FindDevice(t);
        if (device < 0 || midiOutOpen(&targets[t].handle, static_cast<std::uint16_t>(device), 0, 0,
                                      CALLBACK_NULL) != MMSYSERR_NOERROR) {
            std::cerr << "midibridge: no device for \"" << targets[t].port
                      << "\"; the port is not offered\n";
            continue;
        }
        targets[t].open = true;
    }
    auto close_targets = [&] {
        for (Target& target : targets)
            if (target.open)
                midiOutClose(target.handle);
    };

    Counts counts;
    std::vector<std::unique_ptr<Device>> devices;
    // One stream a system and target: the ALSA sequencer's, then JACK's.
    std::vector<std::unique_ptr<Stream>> streams;
    Stream* alsa_streams[2] = {};
    std::vector<std::string> jack_names;
    std::vector<Stream*> jack_streams;
    for (int t = 0; t < 2; ++t) {
        if (!targets[t].open)
            continue;
        Device& device = *devices.emplace_back(std::make_unique<Device>(targets[t].handle, counts));
        alsa_streams[t] = streams.emplace_back(std::make_unique<Stream>(device, counts)).get();
        jack_streams.push_back(
            streams.emplace_back(std::make_unique<Stream>(device, counts)).get());
        jack_names.emplace_back(targets[t].port);
    }
    auto alsa = OpenAlsaPorts(targets, alsa_streams);
    JackPorts jack(jack_names, jack_streams);
    jack.counts = &counts;
    if (!jack_names.empty())
        jack.Tick(Clock::now());
    if (alsa.empty() && !jack.Running()) {
        alsa.clear();
        close_targets();
        return start.Fail("no port could be offered: neither the ALSA sequencer nor a JACK "
                          "server can be reached");
    }
    Stop stop;
    std::thread signals([&] {
        int signal = 0;
        while (sigwait(&stops, &signal) != 0) {
        }
        stop.Now();
    });
    std::cout << "midibridge: running for " << windir.string() << "; Ctrl+C ends it" << std::endl;
    start.Ready();

    MidiBridgeStatus status;
    status.pid = getpid();
    std::optional<MidiBridgeStatus> written;
    auto publish = [&] {
        status.ports.clear();
        status.stopped.clear();
        status.warnings.clear();
        for (const auto& port : alsa)
            status.ports.push_back({"ALSA", port->name + ":" + port->name});
        jack.Report(status);
        status.received = counts.received;
        status.delivered = counts.delivered;
        status.dropped_flood = counts.flood;
        status.dropped_undelivered = counts.undelivered;
        status.dropped_incomplete = 0;
        for (const auto& stream : streams)
            status.dropped_incomplete += stream->Dropped();
        if (written == status)
            return;
        if (WriteMidiBridgeStatus(windir, status))
            written = status;
    };
    publish();
    auto next_tick = Clock::now() + kTick;
    while (stop.Wait(next_tick)) {
        const auto now = Clock::now();
        for (auto& port : alsa)
            port->Tick(now);
        jack.Tick(now);
        (void)instance.TakeActivateRequest(); // a second bridge asked; it ends by itself
        publish();
        next_tick = now + kTick;
    }
    signals.join();

    // The ports first, so nothing arrives for a device being closed.
    for (auto& port : alsa) {
        port->in->cancelCallback();
        port->in->closePort();
        midiports::CloseOutput(port->flusher);
    }
    alsa.clear();
    jack.Close();
    close_targets();
    std::error_code ignored;
    std::filesystem::remove(windir / kMidiBridgeStatusFile, ignored);
    std::cout << "midibridge: ended" << std::endl;
    return 0;
}
