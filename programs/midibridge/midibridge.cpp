// midibridge: input ports "AWE32 MIDI Synth" and "QUINTARO" on the ALSA sequencer and on
// JACK, whatever reaches them handed to the card's synth and to QUINTARO through the
// multimedia system, as any program plays them. One bridge per Windows directory.
#include "platform/midiports/portsystems.h"
#include "platform/program/commandline.h"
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
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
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
sequencer and on a running JACK server ($JACK_DEFAULT_SERVER), each where it
can be reached. Runs until Ctrl+C; one bridge per Windows directory
($WINDIR). `awe32ctl status` shows its ports and counts.

Options:
  --detach     run in the background (the first process ends once it runs)
  -h, --help   show this help
  --version    show the version
)";

// What the bridge holds for delivery at most; beyond it a flood is dropped.
constexpr std::size_t kQueueMessages = 8192;
constexpr std::size_t kQueueBytes = 4 * 1024 * 1024;
// A message begun and then silent this long lost its sender.
constexpr auto kStaleMessage = std::chrono::seconds(1);
constexpr auto kStatusEvery = std::chrono::milliseconds(250);

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) {
    stop_requested = 1;
}

struct Counts {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> flood{0};
    std::atomic<std::uint64_t> undelivered{0};
};

struct Item {
    int target;
    std::vector<std::uint8_t> bytes;
};

// Whole messages from the ports' threads to the main thread, which alone calls the
// multimedia system.
class Queue {
public:
    bool Push(int target, const std::uint8_t* bytes, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (items_.size() >= kQueueMessages || bytes_ + count > kQueueBytes)
            return false;
        items_.push_back({target, std::vector<std::uint8_t>(bytes, bytes + count)});
        bytes_ += count;
        ready_.notify_one();
        return true;
    }
    std::deque<Item> Take(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, wait, [this] { return !items_.empty(); });
        std::deque<Item> taken;
        taken.swap(items_);
        bytes_ = 0;
        return taken;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Item> items_;
    std::size_t bytes_ = 0;
};

struct InputPort : MidiStreamParser::Sink {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::string name;
    int target = 0;
    Queue* queue = nullptr;
    Counts* counts = nullptr;
    std::unique_ptr<RtMidiIn> in;
    midiports::ErrorTrap trap;
    // RtMidi holds everything after a SysEx start until some event ends with F7; a sender that
    // never sends one would hold the port's messages for ever. When the port has been quiet a
    // while, the bridge sends it a lone F7 of its own from this port, and drops what was cut.
    std::unique_ptr<RtMidiOut> flusher;
    midiports::ErrorTrap flusher_trap;
    bool flush_sent = false; // under `mutex`

    std::mutex mutex; // the parser, fed on the port's thread, checked on the main one
    MidiStreamParser parser;
    Clock::time_point last_byte{};

    void Message(const std::uint8_t* bytes, std::size_t count) override {
        if (count == 1 && bytes[0] == 0xFE)
            return; // active sensing keeps the link alive; it is nothing to play
        counts->received++;
        if (!queue->Push(target, bytes, count))
            counts->flood++;
    }
    static void Arrived(double, std::vector<unsigned char>* message, void* self) {
        auto* port = static_cast<InputPort*>(self);
        if (message == nullptr || message->empty())
            return;
        std::lock_guard lock(port->mutex);
        port->last_byte = Clock::now();
        if (port->flush_sent && message->back() == 0xF7) {
            // Our own F7: what it ended was cut off by its sender.
            port->flush_sent = false;
            port->parser.Feed(message->data(), message->size() - 1, *port);
            port->parser.Abandon();
            return;
        }
        port->parser.Feed(message->data(), message->size(), *port);
    }
    void DropStale(Clock::time_point now) {
        std::lock_guard lock(mutex);
        if (now - last_byte <= kStaleMessage)
            return;
        if (parser.Pending())
            parser.Abandon();
        if (flusher && !flush_sent) {
            const std::uint8_t end = 0xF7;
            flush_sent = true;
            last_byte = now;
            flusher->sendMessage(&end, 1);
        }
    }
    std::uint64_t Dropped() {
        std::lock_guard lock(mutex);
        return parser.dropped();
    }
};

struct Target {
    const char* port;
    HMIDIOUT handle = 0;
    bool open = false;
};

// The card's synth as MERIDOLA finds it (the last device whose name holds both), QUINTARO by
// its name.
int FindDevice(int target) {
    int found = -1;
    const std::uint16_t count = midiOutGetNumDevs();
    for (std::uint16_t d = 0; d < count; ++d) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(d, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        const std::string name(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
        if (target == 0 ? name.find("Sound Blaster") != std::string::npos &&
                              name.find("32") != std::string::npos
                        : name == "Quintaro")
            found = d;
    }
    return found;
}

MMRESULT Deliver(HMIDIOUT handle, const std::vector<std::uint8_t>& bytes) {
    if (bytes[0] != 0xF0)
        return midiOutShortMsg(handle, PackShortMidi(bytes.data(), bytes.size()));
    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = static_cast<std::uint32_t>(bytes.size());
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
void OpenFlusher(InputPort& port, const std::vector<std::string>& before) {
    try {
        auto out = std::make_unique<RtMidiOut>(port.api, "MERIDOLA bridge");
        port.flusher_trap.Attach(*out);
        bool found = false;
        for (int attempt = 0; attempt < 50 && !found; ++attempt) {
            const unsigned count = out->getPortCount();
            int ours = -1;
            int fresh = 0;
            for (unsigned i = 0; i < count; ++i) {
                const std::string rtmidi_name = out->getPortName(i);
                const auto parts = midiports::SplitPortName(port.api, rtmidi_name);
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

// RtMidi 5.0 takes a JACK port apart while JACK's process thread may still be inside it:
// every port is closed first, and the clients are freed only once the cycles that may have
// begun before the closes have ended.
void CloseInputs(std::vector<std::unique_ptr<InputPort>>& ports) {
    for (auto& port : ports) {
        port->in->cancelCallback();
        port->in->closePort();
        midiports::CloseOutput(port->flusher);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ports.clear();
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
    // The lock first: a starter hears "started" only from the bridge that holds it.
    const auto windir = WindowsDirectory();
    SingleInstance instance(kMidiBridgeProgram, windir);
    if (!instance.Acquire())
        return start.Fail("a bridge already runs for " + windir.string());

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGHUP, RequestStop);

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

    Queue queue;
    Counts counts;
    std::vector<std::unique_ptr<InputPort>> ports;
    MidiBridgeStatus status;
    status.pid = getpid();
    for (RtMidi::Api api : midiports::kApis) {
        if (!midiports::Available(api))
            continue;
        for (int t = 0; t < 2; ++t) {
            if (!targets[t].open)
                continue;
            auto port = std::make_unique<InputPort>();
            port->api = api;
            port->name = targets[t].port;
            port->target = t;
            port->queue = &queue;
            port->counts = &counts;
            try {
                // The client takes the port's name, so `aconnect KEYBOARD "AWE32 MIDI Synth"`
                // finds it.
                port->in = std::make_unique<RtMidiIn>(api, port->name, 1024);
            } catch (const RtMidiError& e) {
                std::cerr << "midibridge: " << midiports::ApiName(api) << ": " << e.what() << '\n';
                continue;
            }
            port->trap.Attach(*port->in);
            port->in->ignoreTypes(false, false, false);
            port->in->setCallback(&InputPort::Arrived, port.get());
            const auto before = OwnPortCandidates(api, port->name);
            port->in->openVirtualPort(port->name);
            OpenFlusher(*port, before);
            if (port->trap.failed) {
                std::cerr << "midibridge: " << midiports::ApiName(api) << " port \"" << port->name
                          << "\": " << port->trap.text << '\n';
                continue;
            }
            std::cout << "midibridge: " << midiports::ApiName(api) << " port \"" << port->name
                      << ":" << port->name << "\"\n";
            status.ports.push_back({midiports::ApiName(api), port->name + ":" + port->name});
            ports.push_back(std::move(port));
        }
    }
    if (ports.empty()) {
        for (Target& target : targets)
            if (target.open)
                midiOutClose(target.handle);
        return start.Fail("no port could be offered: neither the ALSA sequencer nor a JACK "
                          "server can be reached");
    }
    std::cout << "midibridge: running for " << windir.string() << "; Ctrl+C ends it" << std::endl;
    start.Ready();

    auto publish = [&] {
        status.received = counts.received;
        status.delivered = counts.delivered;
        status.dropped_flood = counts.flood;
        status.dropped_undelivered = counts.undelivered;
        status.dropped_incomplete = 0;
        for (auto& port : ports)
            status.dropped_incomplete += port->Dropped();
        WriteMidiBridgeStatus(windir, status);
    };
    publish();
    auto next_status = Clock::now() + kStatusEvery;
    while (!stop_requested) {
        for (Item& item : queue.Take(std::chrono::milliseconds(50))) {
            if (Deliver(targets[item.target].handle, item.bytes) == MMSYSERR_NOERROR)
                counts.delivered++;
            else
                counts.undelivered++;
        }
        const auto now = Clock::now();
        if (now >= next_status) {
            for (auto& port : ports)
                port->DropStale(now);
            (void)instance.TakeActivateRequest(); // someone looked whether we run
            publish();
            next_status = now + kStatusEvery;
        }
    }

    // The ports first, so nothing arrives for a device being closed.
    CloseInputs(ports);
    for (Target& target : targets)
        if (target.open)
            midiOutClose(target.handle);
    std::error_code ignored;
    std::filesystem::remove(windir / kMidiBridgeStatusFile, ignored);
    std::cout << "midibridge: ended" << std::endl;
    return 0;
}
