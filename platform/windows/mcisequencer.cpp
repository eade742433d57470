/*
 * Plays a MIDI file to an output device against a microsecond clock. Open loads the song; Play and
 * Resume go through StartLocked, which opens the port if needed and sets the time base; then the
 * worker thread, or a caller of Service, sends the events that have come due. Stop, Seek, Close
 * and the end of the song go through HaltLocked, which silences and closes the port. The playing
 * state is guarded by lock_, which is released while a long message waits for its driver, and run_
 * tells the waiter afterwards whether the song was halted or restarted.
 */
#include "platform/windows/mcisequencer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <type_traits>

namespace platform {

namespace {

// A driver finishes a long message inside its call as a rule; one that finishes later gets
// this long before the buffer is taken back with a reset.
constexpr int kLongDoneTimeoutMs = 2000;

// Above every thread of normal priority, below the audio servers and the kernel's interrupt
// threads (50 and more), which the sound itself needs.
constexpr int kPlayThreadPriority = 10;

constexpr std::uint8_t kControllerSustain = 64;
constexpr std::uint8_t kControllerAllNotesOff = 123;

// The steady clock does not jump when the system time is set, so neither does the song position.
std::int64_t SystemMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Without the privilege (no CAP_SYS_NICE, RLIMIT_RTPRIO too low) the system refuses: the
// thread then plays at normal priority, and nobody needs to be told.
bool AskForRealTime(std::thread& thread) {
    sched_param param{};
    param.sched_priority = std::clamp(kPlayThreadPriority, sched_get_priority_min(SCHED_FIFO),
                                      sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param) == 0;
}

// Translates a failed midiOutOpen. MIDIERR_NODEVICE is the MIDI Mapper's answer when its setup
// names an absent device, hence an error apart from a bad device number.
MCIERROR PortError(MMRESULT result) {
    switch (result) {
    case MMSYSERR_ALLOCATED:
        return MCIERR_SEQ_PORT_INUSE;
    case MIDIERR_NODEVICE:
        return MCIERR_SEQ_PORT_MAPNODEVICE;
    case MMSYSERR_BADDEVICEID:
        return MCIERR_SEQ_PORT_NONEXISTENT;
    case MMSYSERR_NODRIVER:
        return MCIERR_SEQ_NOMIDIPRESENT;
    default:
        return MCIERR_SEQ_PORT_MISCERROR;
    }
}

// Controllers that only mean something in their order with others (data entry and the
// parameter numbers it writes to) or that act at once (channel mode): never chased.
bool Chased(std::uint8_t controller) {
    // Leaves out 6 and 38 (data entry), 96 to 101 (increment, decrement and parameter numbers) and
    // 120 to 127 (channel mode). Volume, 7, passes.
    return controller != 6 && controller != 38 && (controller < 96 || controller > 101) &&
           controller < 120;
}

} // namespace

// A long message and whether the driver has handed it back. The header comes first, so that
// the notification's header address is the buffer's.
struct MciSequencer::LongBuffer {
    MIDIHDR header;
    std::atomic<bool> done;
    // The sequencer's own lock and signal, carried here because the callback gets no more than the
    // buffer's address to work from.
    std::mutex* lock;
    std::condition_variable* done_signal;

    void MarkDone() {
        {
            // The flag changes under the lock so that the waiter cannot test it, find it false and
            // then miss the signal before it sleeps.
            std::lock_guard guard(*lock);
            done.store(true);
        }
        done_signal->notify_all();
    }
};

// A driver may call this from inside midiOutLongMsg, while the sending thread holds lock_. It
// therefore takes long_lock_ alone; waiting for lock_ here would deadlock.
void MciSequencer::LongDone(HMIDIOUT, std::uint16_t message, std::uint32_t, std::uintptr_t param1,
                            std::uintptr_t) {
    if (message == MOM_DONE && param1 != 0)
        reinterpret_cast<LongBuffer*>(param1)->MarkDone();
}

std::string MciErrorText(MCIERROR code) {
    switch (code) {
    case MCIERR_NOERROR:
        return "The command was carried out.";
    case MCIERR_INVALID_DEVICE_ID:
        return "No MCI device open";
    case MCIERR_DEVICE_OPEN:
        return "The sequencer is already open.";
    case MCIERR_UNSUPPORTED_FUNCTION:
        return "The sequencer cannot do this in its present state.";
    case MCIERR_FILE_NOT_FOUND:
        return "The file cannot be found.";
    case MCIERR_OUTOFRANGE:
        return "The position lies beyond the end of the song.";
    case MCIERR_BAD_TIME_FORMAT:
        return "The sequencer keeps time in milliseconds only.";
    case MCIERR_INVALID_FILE:
        return "The file is not a standard MIDI file that the sequencer can play.";
    case MCIERR_SEQ_PORT_INUSE:
        return "The MIDI output device is in use by another program.";
    case MCIERR_SEQ_PORT_NONEXISTENT:
        return "The MIDI output device is not installed.";
    case MCIERR_SEQ_PORT_MAPNODEVICE:
        return "The MIDI Mapper is set up for a MIDI device that is not installed.";
    case MCIERR_SEQ_PORT_MISCERROR:
        return "The MIDI output device reported an error.";
    case MCIERR_SEQ_NOMIDIPRESENT:
        return "No MIDI output device is installed.";
    case MCIERR_FILE_READ:
        return "The file cannot be read.";
    default:
        return "Unknown MCI error " + std::to_string(code) + ".";
    }
}

MciSequencer::MciSequencer(Priority priority) : clock_(SystemMicroseconds) {
    // Started in the body, when the members the thread uses are already constructed. It sleeps
    // until a song plays.
    worker_ = std::thread([this] { Worker(); });
    if (priority == Priority::RealTime)
        real_time_ = AskForRealTime(worker_);
}

// No thread is started with a clock from outside: the owner has to call Service to move the song
// on.
MciSequencer::MciSequencer(Clock clock) : clock_(std::move(clock)) {}

MciSequencer::~MciSequencer() {
    // First, so that a buffer the driver still holds is taken back and the thread lets go.
    Close();
    {
        std::lock_guard guard(lock_);
        // Set under the lock, which Worker holds from its test of quit_ until it sleeps, so the
        // wake-up below cannot fall between the two.
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

MCIERROR MciSequencer::Open(const std::string& path, std::uint16_t device) {
    std::lock_guard guard(lock_);
    if (mode_ != McMode::NotOpen)
        return MCIERR_DEVICE_OPEN;
    refused_reason_.clear();
    // On a failure mode_ is still NotOpen, so whatever song_ then holds cannot be played.
    const MidiFileResult result = LoadMidiFile(path, song_);
    switch (result.problem) {
    case MidiFileProblem::None:
        break;
    case MidiFileProblem::NotFound:
        return MCIERR_FILE_NOT_FOUND;
    case MidiFileProblem::Unreadable:
        return MCIERR_FILE_READ;
    case MidiFileProblem::Invalid:
        refused_reason_ = result.reason;
        return MCIERR_INVALID_FILE;
    }
    // The number is just noted. The port is opened by the first Play, so a device that is busy or
    // absent is reported there, not here.
    device_ = device;
    mode_ = McMode::Stopped;
    position_us_ = 0;
    next_event_ = 0;
    return MCIERR_NOERROR;
}

MCIERROR MciSequencer::Close() {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    // Before the song is dropped: a long message still with the driver points into song_.long_data
    // and has to be taken back first.
    HaltLocked(0);
    mode_ = McMode::NotOpen;
    song_ = MidiSong{};
    return MCIERR_NOERROR;
}

bool MciSequencer::IsOpen() const {
    std::lock_guard guard(lock_);
    return mode_ != McMode::NotOpen;
}

MCIERROR MciSequencer::SetTimeFormat(std::uint32_t format) {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    // Nothing is stored, since positions are in milliseconds throughout; the call accepts that
    // format or refuses.
    return format == MCI_FORMAT_MILLISECONDS ? MCIERR_NOERROR : MCIERR_BAD_TIME_FORMAT;
}

McMode MciSequencer::Mode() const {
    std::lock_guard guard(lock_);
    return mode_;
}

MCIERROR MciSequencer::Length(std::uint32_t& ms) const {
    std::lock_guard guard(lock_);
    ms = 0;
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    ms = static_cast<std::uint32_t>(song_.length_us / 1000);
    return MCIERR_NOERROR;
}

MCIERROR MciSequencer::Position(std::uint32_t& ms) const {
    std::lock_guard guard(lock_);
    ms = 0;
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    ms = static_cast<std::uint32_t>(PositionUsLocked(clock_()) / 1000);
    return MCIERR_NOERROR;
}

MCIERROR MciSequencer::Seek(std::uint32_t ms) {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    // Widened before the multiplication, which would overflow 32 bits above 4,294,967 ms, some 71
    // minutes.
    const std::int64_t target = static_cast<std::int64_t>(ms) * 1000;
    // With a length of 2,500,999 us, 2500 passes and 2501 is refused, so the value that Length
    // reports is a valid target.
    if (target / 1000 > song_.length_us / 1000)
        return MCIERR_OUTOFRANGE;
    // A seek leaves a playing or paused song stopped. The halt also sets position_us_, which the
    // search below reads; the search relies on events sorted by time.
    HaltLocked(std::min(target, song_.length_us));
    // Events at the new position itself are still to come.
    next_event_ = static_cast<std::size_t>(
        std::lower_bound(song_.events.begin(), song_.events.end(), position_us_,
                         [](const MidiFileEvent& e, std::int64_t us) { return e.time_us < us; }) -
        song_.events.begin());
    return MCIERR_NOERROR;
}

MCIERROR MciSequencer::Play() {
    std::lock_guard guard(lock_);
    switch (mode_) {
    case McMode::NotOpen:
        return MCIERR_INVALID_DEVICE_ID;
    case McMode::Playing:
        return MCIERR_NOERROR;
    default:
        // Stopped and paused songs both start from position_us_. After a song has run out that is
        // its end, so playing it again takes a Seek to 0 first.
        return StartLocked();
    }
}

MCIERROR MciSequencer::Pause() {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    if (mode_ != McMode::Playing)
        return MCIERR_NOERROR;
    // Taken before the mode changes, because PositionUsLocked counts the clock only while playing.
    // A long message still waiting is left with the driver; its sender sees the new mode when it
    // wakes.
    position_us_ = PositionUsLocked(clock_());
    // Held notes would sound through the pause; the port stays open for the resume.
    NotesOffLocked();
    mode_ = McMode::Paused;
    return MCIERR_NOERROR;
}

MCIERROR MciSequencer::Resume() {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    if (mode_ != McMode::Paused)
        return MCIERR_UNSUPPORTED_FUNCTION;
    return StartLocked();
}

MCIERROR MciSequencer::Stop() {
    std::lock_guard guard(lock_);
    if (mode_ == McMode::NotOpen)
        return MCIERR_INVALID_DEVICE_ID;
    // For a paused song this is the stored position; for a playing one the clock is read before
    // the halt freezes it.
    if (mode_ != McMode::Stopped)
        HaltLocked(PositionUsLocked(clock_()));
    return MCIERR_NOERROR;
}

std::string MciSequencer::ErrorText(MCIERROR code) const {
    std::lock_guard guard(lock_);
    if (code == MCIERR_INVALID_FILE && !refused_reason_.empty())
        return MciErrorText(code) + " (" + refused_reason_ + ")";
    return MciErrorText(code);
}

// Sends what is due and returns the microseconds until the next event or the end, 0 when that is
// overdue and -1 when nothing plays. At 1,200,000 with the next event at 1,250,000 it returns
// 50,000.
std::int64_t MciSequencer::Service() {
    std::unique_lock guard(lock_);
    ServiceLocked(guard);
    if (mode_ != McMode::Playing)
        return -1;
    const std::int64_t position = PositionUsLocked(clock_());
    const std::int64_t due = next_event_ < song_.events.size()
                                 ? std::min(song_.events[next_event_].time_us, song_.length_us)
                                 : song_.length_us;
    return std::max<std::int64_t>(due - position, 0);
}

std::int64_t MciSequencer::PositionUsLocked(std::int64_t now) const {
    if (mode_ != McMode::Playing)
        return position_us_;
    // Started from 3,000,000 at clock 10,000,000, a clock of 10,500,000 gives 3,500,000. A clock
    // that runs backwards counts as no progress, and the song's length is the ceiling.
    return std::min(started_from_us_ + std::max<std::int64_t>(now - started_at_, 0),
                    song_.length_us);
}

MCIERROR MciSequencer::StartLocked() {
    // The cast to an integer below would hide a callback of the wrong signature; this check
    // catches it at compile time.
    static_assert(std::is_same_v<decltype(&LongDone), MidiOutCallback>);
    // A paused song still has its port; after a halt it must be opened anew.
    if (port_ == 0) {
        HMIDIOUT port = 0;
        const MMRESULT result = midiOutOpen(
            &port, device_, reinterpret_cast<std::uintptr_t>(&LongDone), 0, CALLBACK_FUNCTION);
        if (result != MMSYSERR_NOERROR)
            return PortError(result);
        port_ = port;
    }
    if (position_us_ > 0)
        ChaseLocked();
    // Read after the port is open and the chase is sent, so that the time they took does not count
    // as played.
    started_at_ = clock_();
    started_from_us_ = position_us_;
    mode_ = McMode::Playing;
    // Tells a sender still waiting on a long message from before a pause that this is a new run,
    // although the mode reads Playing again.
    ++run_;
    wake_.notify_all();
    return MCIERR_NOERROR;
}

void MciSequencer::HaltLocked(std::int64_t position_us) {
    ++run_;
    if (port_ != 0) {
        // The order matters: the driver gives up the long buffer, then the notes are silenced
        // while port_ is still set, since SendShortLocked does nothing without it, and then the
        // port closes.
        TakeBackLongLocked();
        NotesOffLocked();
        midiOutClose(port_);
        port_ = 0;
    }
    sounding_ = {};
    sustained_.reset();
    position_us_ = position_us;
    if (mode_ != McMode::NotOpen)
        mode_ = McMode::Stopped;
}

void MciSequencer::NotesOffLocked() {
    // A note-off for each note the song left on, and the pedal up where it held it down.
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        // Note 60 on channel 2 goes out as 0x3C82: status 0x82, key 0x3C, velocity 0.
        // SendShortLocked clears the flag with the same message, so a second call has nothing left
        // to send.
        for (std::uint8_t note = 0; note < 128; ++note)
            if (sounding_[channel][note])
                SendShortLocked(0x80u | channel | static_cast<std::uint32_t>(note) << 8);
        if (sustained_[channel])
            SendShortLocked(0xB0u | channel | kControllerSustain << 8);
    }
}

// Short messages all leave through here, which keeps sounding_ and sustained_ in step with what
// the device was sent. The status is the low byte, the two data bytes follow above it.
void MciSequencer::SendShortLocked(std::uint32_t message) {
    if (port_ == 0)
        return;
    const std::uint8_t status = message & 0xFF;
    const std::uint8_t channel = status & 0x0F;
    const std::uint8_t data1 = (message >> 8) & 0x7F;
    const std::uint8_t data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
    case 0x80:
        sounding_[channel][data1] = false;
        break;
    case 0x90:
        // A note-on with velocity 0 is a note-off in MIDI.
        sounding_[channel][data1] = data2 != 0;
        break;
    case 0xB0:
        if (data1 == kControllerSustain)
            sustained_[channel] = data2 >= 64;
        else if (data1 == kControllerAllNotesOff)
            sounding_[channel].reset();
        break;
    default:
        break;
    }
    midiOutShortMsg(port_, message); // a device that refuses one message does not stop the song
}

// Sends one system exclusive or other long message and returns once the driver is done with it.
// May release lock_ on the way, so the caller must check its state again afterwards.
void MciSequencer::SendLongLocked(std::unique_lock<InheritingMutex>& guard,
                                  const std::uint8_t* data, std::uint32_t size) {
    static_assert(std::is_standard_layout_v<LongBuffer>);
    if (port_ == 0 || size == 0)
        return;
    // Lives on this stack, so the function must not return while the driver can still write to it.
    LongBuffer buffer{};
    buffer.header.lpData = reinterpret_cast<std::uintptr_t>(data);
    buffer.header.dwBufferLength = size;
    buffer.done.store(false);
    buffer.lock = &long_lock_;
    buffer.done_signal = &long_done_;
    if (midiOutPrepareHeader(port_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR)
        return;
    // A driver that finishes inside the call has set done by now, and the wait is skipped.
    if (midiOutLongMsg(port_, &buffer.header, sizeof buffer.header) == MMSYSERR_NOERROR &&
        !buffer.done.load()) {
        // Published before lock_ is released, so that a halt during the wait can find the buffer.
        // With the lock free, Pause, Stop and Position need not sit out the timeout.
        pending_long_ = &buffer;
        guard.unlock();
        {
            std::unique_lock wait(long_lock_);
            long_done_.wait_for(wait, std::chrono::milliseconds(kLongDoneTimeoutMs),
                                [&] { return buffer.done.load(); });
        }
        guard.lock();
        if (pending_long_ != &buffer)
            return; // halted meanwhile: the halt took the buffer back
        pending_long_ = nullptr;
        if (!buffer.done.load())
            midiOutReset(port_); // gives the buffer back before it goes out of scope
    }
    midiOutUnprepareHeader(port_, &buffer.header, sizeof buffer.header);
}

void MciSequencer::TakeBackLongLocked() {
    if (pending_long_ == nullptr)
        return;
    LongBuffer& buffer = *pending_long_;
    // Clearing this tells the waiting sender that the buffer is dealt with. The buffer, on that
    // thread's stack, stays valid here because the thread must retake lock_, which the caller
    // holds, before it can return.
    pending_long_ = nullptr;
    midiOutReset(port_);
    midiOutUnprepareHeader(port_, &buffer.header, sizeof buffer.header);
    // Also when the driver did not hand it back: the waiting thread lets go of it.
    buffer.MarkDone();
}

// Restores the channel settings when playing starts past the beginning. One pass over the events
// before next_event_ keeps the last value of each setting, a second sends them; notes and long
// messages are not repeated.
void MciSequencer::ChaseLocked() {
    // The state each channel would be in had the song played up to here.
    std::array<std::array<std::int16_t, 128>, 16> controllers;
    // -1 marks a setting the song has not touched; it is not sent, and the device keeps its own.
    for (auto& channel : controllers)
        channel.fill(-1);
    std::array<std::int16_t, 16> programs;
    std::array<std::int32_t, 16> bends;
    std::array<std::int16_t, 16> pressures;
    programs.fill(-1);
    bends.fill(-1);
    pressures.fill(-1);
    for (std::size_t i = 0; i < next_event_ && i < song_.events.size(); ++i) {
        const MidiFileEvent& event = song_.events[i];
        // For a long event, message is an offset into long_data and must not be read as a status
        // byte.
        if (event.long_size != 0)
            continue;
        const std::uint32_t m = event.message;
        const std::uint8_t channel = m & 0x0F;
        switch (m & 0xF0) {
        case 0xB0:
            if (Chased((m >> 8) & 0x7F))
                controllers[channel][(m >> 8) & 0x7F] = static_cast<std::int16_t>((m >> 16) & 0x7F);
            break;
        case 0xC0:
            programs[channel] = static_cast<std::int16_t>((m >> 8) & 0x7F);
            break;
        case 0xD0:
            pressures[channel] = static_cast<std::int16_t>((m >> 8) & 0x7F);
            break;
        case 0xE0:
            // Both data bytes stay packed: the centre position, 0x4000E0, is kept as 0x4000 and
            // shifted back when sent.
            bends[channel] = static_cast<std::int32_t>(m >> 8);
            break;
        default:
            break;
        }
    }
    auto controller = [&](std::uint8_t channel, std::uint8_t number) {
        // Volume 100 on channel 3 becomes 0x6407B3.
        if (controllers[channel][number] >= 0)
            SendShortLocked(0xB0u | channel | static_cast<std::uint32_t>(number) << 8 |
                            static_cast<std::uint32_t>(controllers[channel][number]) << 16);
    };
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        // The bank comes before the program that is chosen from it.
        controller(channel, 0);
        controller(channel, 32);
        if (programs[channel] >= 0)
            SendShortLocked(0xC0u | channel | static_cast<std::uint32_t>(programs[channel]) << 8);
        // The bank controllers 0 and 32 have gone out already. A sustain pedal that was down is
        // noted again by SendShortLocked, so a later halt lifts it.
        for (std::uint8_t number = 1; number < 120; ++number)
            if (number != 32)
                controller(channel, number);
        if (pressures[channel] >= 0)
            SendShortLocked(0xD0u | channel | static_cast<std::uint32_t>(pressures[channel]) << 8);
        if (bends[channel] >= 0)
            SendShortLocked(0xE0u | channel | static_cast<std::uint32_t>(bends[channel]) << 8);
    }
}

void MciSequencer::ServiceLocked(std::unique_lock<InheritingMutex>& guard) {
    if (mode_ != McMode::Playing)
        return;
    const std::uint64_t run = run_;
    // Read once for the pass; events that come due while it sends are left for the next one.
    const std::int64_t position = PositionUsLocked(clock_());
    while (next_event_ < song_.events.size() && song_.events[next_event_].time_us <= position) {
        // Advanced before sending, so that a Seek during the wait has the last word on
        // next_event_. After a long send event must not be used again: a Close may have dropped
        // the song.
        const MidiFileEvent& event = song_.events[next_event_++];
        if (event.long_size == 0) {
            SendShortLocked(event.message);
            continue;
        }
        SendLongLocked(guard, song_.long_data.data() + event.message, event.long_size);
        // While it waited, the song may have been paused, stopped, moved or closed.
        if (run_ != run || mode_ != McMode::Playing)
            return;
    }
    // Both conditions count: silence after the last event is played out to the song's length
    // before the port closes.
    if (next_event_ >= song_.events.size() && position >= song_.length_us)
        HaltLocked(song_.length_us);
}

void MciSequencer::Worker() {
    std::unique_lock guard(lock_);
    while (!quit_) {
        if (mode_ != McMode::Playing) {
            // A wake-up without cause does no harm, as the loop tests quit_ and the mode again.
            wake_.wait(guard);
            continue;
        }
        ServiceLocked(guard);
        if (mode_ != McMode::Playing)
            continue;
        // Read afresh because sending took time; an event that came due meanwhile gives a wait of
        // 0.
        const std::int64_t position = PositionUsLocked(clock_());
        const std::int64_t due = next_event_ < song_.events.size()
                                     ? std::min(song_.events[next_event_].time_us, song_.length_us)
                                     : song_.length_us;
        // Woken early by every change of mode.
        wake_.wait_for(guard, std::chrono::microseconds(std::max<std::int64_t>(due - position, 0)));
    }
}

} // namespace platform
