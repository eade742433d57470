#pragma once
// MIDI input ports on a JACK server, all in one client and read without RtMidi: RtMidi makes a
// client of every input and output, and JACK wakes each of them every cycle. The process
// callback copies a cycle's events into a ring and wakes a reader thread, which hands them on;
// a cycle without events does nothing else. The reader runs at real-time priority, just below
// JACK's own thread, where the system allows it.
#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore.h>
#include <string>
#include <thread>
#include <vector>

namespace midiports {

class JackInputs {
public:
    // Called on the reader thread, never on JACK's. It runs at real-time priority: what it
    // does should not wait on anything slow.
    struct Sink {
        virtual ~Sink() = default;
        // One JACK event of input `port` (its index in the names given to Open).
        virtual void Event(std::size_t port, const std::uint8_t* bytes, std::size_t count) = 0;
        // Events of `port` that did not fit the ring and were lost.
        virtual void Lost(std::size_t port, std::uint64_t events) = 0;
    };

    // Client `client` (JACK may add "-01") with one input port a name, active. Never starts a
    // server. Nothing when no server runs or the ports cannot be made; `error` says why.
    static std::unique_ptr<JackInputs> Open(const std::string& client,
                                            const std::vector<std::string>& ports, Sink& sink,
                                            std::string* error);
    ~JackInputs(); // no callback of ours runs after it
    JackInputs(const JackInputs&) = delete;
    JackInputs& operator=(const JackInputs&) = delete;

    // The full names of the ports ("client:port"), in the order given to Open.
    const std::vector<std::string>& PortNames() const { return names_; }

    // True once the server has shut the client down (it went away or threw the client out).
    bool Gone() const { return gone_.load(std::memory_order_acquire); }
    std::string GoneReason() const;

    // Why the reader runs without real-time priority; empty when it has it.
    const std::string& PriorityProblem() const { return priority_problem_; }

private:
    explicit JackInputs(Sink& sink);
    static int Process(jack_nframes_t frames, void* self);
    static void Shutdown(jack_status_t code, const char* reason, void* self);
    void Read();
    void RaisePriority();
    void Drain();

    Sink& sink_;
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::vector<std::string> names_;
    jack_ringbuffer_t* ring_ = nullptr;
    sem_t wake_{};
    bool wake_made_ = false;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> gone_{false};
    char gone_reason_[256] = {}; // written once by the shutdown callback, before gone_
    // Events lost per port; one counter an input, written only by JACK's process thread.
    std::unique_ptr<std::atomic<std::uint64_t>[]> lost_;
    std::vector<std::uint64_t> lost_told_;
    std::string priority_problem_;
};

} // namespace midiports
