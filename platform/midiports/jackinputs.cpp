/*
 * Moves MIDI events from JACK's process thread to a Sink by way of a ring and a semaphore. Process
 * is the ring's one writer and Drain its one reader, which is why neither takes a lock. Events
 * that cannot be queued are counted per port, and the reader reports the growth of each count.
 * Open builds everything the callbacks touch before it activates the client, and the destructor
 * takes it down in the opposite direction: client, reader, then semaphore and ring. The Sink must
 * outlive the object, since the reader may call it until it is joined.
 */
#include "platform/midiports/jackinputs.h"

#include "platform/midiports/portsystems.h"

#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace midiports {

namespace {

// Each event in the ring: its port, its length, its bytes.
struct EventHeader {
    std::uint16_t port;
    std::uint16_t count;
};
constexpr std::size_t kRingBytes = 256 * 1024;

// The header and the bytes made readable at once, so the reader never sees one without the
// other. The caller has checked the space.
void WriteWhole(jack_ringbuffer_t* ring, const EventHeader& header, const std::uint8_t* bytes) {
    // The free space comes in two parts when it wraps round the end of the ring. With 5 bytes in
    // the first part, a 3-byte event puts its 4-byte header and one byte there and two bytes in
    // the second.
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_write_vector(ring, parts);
    std::size_t part = 0;
    std::size_t at = 0;
    auto put = [&](const void* from, std::size_t count) {
        const auto* source = static_cast<const char*>(from);
        while (count > 0) {
            if (at == parts[part].len) {
                ++part;
                at = 0;
            }
            const std::size_t n = std::min(count, parts[part].len - at);
            std::memcpy(parts[part].buf + at, source, n);
            at += n;
            source += n;
            count -= n;
        }
    };
    put(&header, sizeof header);
    put(bytes, header.count);
    // The reader sees nothing of the record until this one advance, so it has to come after both
    // copies.
    jack_ringbuffer_write_advance(ring, sizeof header + header.count);
}

} // namespace

JackInputs::JackInputs(Sink& sink) : sink_(sink) {}

std::unique_ptr<JackInputs> JackInputs::Open(const std::string& client,
                                             const std::vector<std::string>& ports, Sink& sink,
                                             std::string* error) {
    QuietJack();
    std::unique_ptr<JackInputs> inputs(new JackInputs(sink));
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    jack_status_t status{};
    inputs->client_ = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (inputs->client_ == nullptr)
        return fail("no JACK server runs");
    inputs->ring_ = jack_ringbuffer_create(kRingBytes);
    if (inputs->ring_ == nullptr || sem_init(&inputs->wake_, 0, 0) != 0)
        return fail("out of memory");
    // Tells the destructor that there is a semaphore to destroy, as a failed Open may end before
    // one is made.
    inputs->wake_made_ = true;
    // The counters start at zero. Both arrays get their full size here, before the reader thread
    // walks them and the process thread adds to them.
    inputs->lost_ = std::make_unique<std::atomic<std::uint64_t>[]>(ports.size());
    inputs->lost_told_.assign(ports.size(), 0);
    for (const std::string& name : ports) {
        jack_port_t* port = jack_port_register(inputs->client_, name.c_str(),
                                               JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port == nullptr)
            return fail("the port \"" + name + "\" cannot be made");
        // The position in ports_ is the port number the Sink receives. The vector must be complete
        // before activation, because Process walks it without a lock.
        inputs->ports_.push_back(port);
        inputs->names_.push_back(jack_port_name(port));
    }
    jack_set_process_callback(inputs->client_, &JackInputs::Process, inputs.get());
    jack_on_info_shutdown(inputs->client_, &JackInputs::Shutdown, inputs.get());
    // Started before activation, so a reader is there for the first cycle. If activation then
    // fails, the destructor of `inputs` stops and joins it.
    inputs->reader_ = std::thread([raw = inputs.get()] { raw->Read(); });
    if (jack_activate(inputs->client_) != 0)
        return fail("the JACK client cannot be activated");
    inputs->RaisePriority();
    return inputs;
}

// The reader just below the process thread, so an event is handed on as soon as the cycle
// that brought it ends; with a server that is not real-time, at a middle priority of its own.
void JackInputs::RaisePriority() {
    const int jack_priority = jack_client_real_time_priority(client_);
    sched_param param{};
    // JACK at priority 10 gives the reader 9. A result of 1 or less, such as the -1 of a server
    // without real-time scheduling, takes the lowest SCHED_FIFO priority plus 10.
    param.sched_priority =
        jack_priority > 1 ? jack_priority - 1 : (sched_get_priority_min(SCHED_FIFO) + 10);
    const int error = pthread_setschedparam(reader_.native_handle(), SCHED_FIFO, &param);
    if (error != 0)
        priority_problem_ = "events are handed on without real-time priority (" +
                            std::string(std::strerror(error)) + ")";
}

JackInputs::~JackInputs() {
    if (client_ != nullptr) {
        // Closing waits for the process thread: no cycle of ours runs after it.
        if (!Gone())
            jack_deactivate(client_);
        // The client goes first: until it is closed, Process may still write to the ring and post
        // the semaphore that are freed below.
        jack_client_close(client_);
    }
    if (reader_.joinable()) {
        // Set before the post, so that the reader, once woken, finds it and leaves its loop.
        stop_.store(true, std::memory_order_release);
        sem_post(&wake_);
        reader_.join();
    }
    if (wake_made_)
        sem_destroy(&wake_);
    if (ring_ != nullptr)
        jack_ringbuffer_free(ring_);
}

std::string JackInputs::GoneReason() const {
    if (!Gone())
        return {};
    // Gone() loads with acquire, which pairs with the release store in Shutdown: whoever sees the
    // flag also sees the finished text.
    return gone_reason_[0] != '\0' ? gone_reason_ : "the JACK server went away";
}

// JACK's real-time thread: no locks, no allocation. An idle cycle only counts its events.
int JackInputs::Process(jack_nframes_t frames, void* self) {
    auto* inputs = static_cast<JackInputs*>(self);
    bool wrote = false;
    for (std::size_t p = 0; p < inputs->ports_.size(); ++p) {
        void* buffer = jack_port_get_buffer(inputs->ports_[p], frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t e = 0; e < count; ++e) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, e) != 0 || event.size == 0)
                continue;
            const EventHeader header{static_cast<std::uint16_t>(p),
                                     static_cast<std::uint16_t>(event.size)};
            // The size is tested before the header is used, since the header's count holds 16
            // bits: 65536 bytes would be recorded as 0. The event is dropped whole, never cut
            // short.
            if (event.size > 0xFFFF ||
                jack_ringbuffer_write_space(inputs->ring_) < sizeof header + event.size) {
                inputs->lost_[p].fetch_add(1, std::memory_order_relaxed);
                // A loss wakes the reader too, so that it is reported even in a cycle that queued
                // nothing.
                wrote = true;
                continue;
            }
            WriteWhole(inputs->ring_, header, event.buffer);
            wrote = true;
        }
    }
    // One post a cycle is enough, because Drain empties the ring however many events it holds.
    if (wrote)
        sem_post(&inputs->wake_);
    return 0;
}

// Called from a thread of JACK's, as from a signal handler: a copy and two stores.
void JackInputs::Shutdown(jack_status_t, const char* reason, void* self) {
    auto* inputs = static_cast<JackInputs*>(self);
    if (reason != nullptr && reason[0] != '\0') {
        static constexpr char kPrefix[] = "the JACK server shut the bridge down: ";
        std::size_t at = 0;
        // `at + 1` keeps the last byte for the terminator, so prefix and reason together are cut
        // at 255 characters. Line breaks in the reason become spaces, which keeps the text on one
        // line.
        for (const char* c = kPrefix; *c != '\0' && at + 1 < sizeof inputs->gone_reason_; ++c)
            inputs->gone_reason_[at++] = *c;
        for (const char* c = reason; *c != '\0' && at + 1 < sizeof inputs->gone_reason_; ++c)
            inputs->gone_reason_[at++] = (*c == '\n' || *c == '\r') ? ' ' : *c;
        inputs->gone_reason_[at] = '\0';
    }
    inputs->gone_.store(true, std::memory_order_release);
    sem_post(&inputs->wake_);
}

void JackInputs::Read() {
    while (!stop_.load(std::memory_order_acquire)) {
        // A signal can interrupt the wait without a post; the loop then checks stop_ and waits
        // again.
        if (sem_wait(&wake_) != 0 && errno == EINTR)
            continue;
        Drain();
    }
    // Hands on what was queued if stop_ was seen before the last wake was taken.
    Drain();
}

void JackInputs::Drain() {
    // Holds the largest count a header can carry, so no length check is needed before the read.
    std::uint8_t bytes[0xFFFF];
    EventHeader header{};
    while (jack_ringbuffer_read_space(ring_) >= sizeof header) {
        jack_ringbuffer_read(ring_, reinterpret_cast<char*>(&header), sizeof header);
        // The writer puts a header and its bytes in before it wakes us: they are all there.
        jack_ringbuffer_read(ring_, reinterpret_cast<char*>(bytes), header.count);
        sink_.Event(header.port, bytes, header.count);
    }
    for (std::size_t p = 0; p < lost_told_.size(); ++p) {
        const std::uint64_t lost = lost_[p].load(std::memory_order_relaxed);
        // The process thread only ever adds, so the difference is what is new: 5 lost with 3
        // already told reports 2.
        if (lost != lost_told_[p]) {
            sink_.Lost(p, lost - lost_told_[p]);
            lost_told_[p] = lost;
        }
    }
}

} // namespace midiports
