#pragma once
// The MCI sequencer: plays a standard MIDI file to a MIDI output device (by default the MIDI
// Mapper). It reports length and position in milliseconds, seeks, plays, pauses, resumes and
// stops; every operation answers an MCI error code, which ErrorText turns into its text.
//
// It plays on its own: a thread of its own sends each event when its time has come, so the
// program that started it only asks for the position now and then. With a clock of the
// caller's (tests), there is no thread and the caller runs Service() itself.
#include "platform/windows/inheritingmutex.h"
#include "platform/windows/midifile.h"
#include "platform/windows/mmsystem.h"

#include <array>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

using MCIERROR = std::uint32_t;

inline constexpr MCIERROR MCIERR_NOERROR = 0;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257; // nothing open
inline constexpr MCIERROR MCIERR_DEVICE_OPEN = 265;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
inline constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = 293;
inline constexpr MCIERROR MCIERR_INVALID_FILE = 296;
inline constexpr MCIERROR MCIERR_SEQ_PORT_INUSE = 337;
inline constexpr MCIERROR MCIERR_SEQ_PORT_NONEXISTENT = 338;
inline constexpr MCIERROR MCIERR_SEQ_PORT_MAPNODEVICE = 339;
inline constexpr MCIERROR MCIERR_SEQ_PORT_MISCERROR = 340;
inline constexpr MCIERROR MCIERR_SEQ_NOMIDIPRESENT = 343;
inline constexpr MCIERROR MCIERR_FILE_READ = 348;

// The only time format: milliseconds.
inline constexpr std::uint32_t MCI_FORMAT_MILLISECONDS = 0;

enum class McMode { NotOpen, Stopped, Playing, Paused };

// The text of an error code ("No MCI device open" for MCIERR_INVALID_DEVICE_ID); an unknown
// code gets a generic text with its number.
std::string MciErrorText(MCIERROR code);

class MciSequencer {
public:
    // Microseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    // How the thread that plays is scheduled. Real time, where the system grants it, keeps a
    // song on time on a busy machine; where it does not, the thread plays at normal priority.
    enum class Priority { Normal, RealTime };

    // The system's clock and a thread that plays.
    explicit MciSequencer(Priority priority = Priority::RealTime);
    // The caller's clock and no thread: Service() sends what is due.
    explicit MciSequencer(Clock clock);
    ~MciSequencer(); // closes
    MciSequencer(const MciSequencer&) = delete;
    MciSequencer& operator=(const MciSequencer&) = delete;

    // Reads the file; the MIDI output device is opened only while playing. The reason of a
    // refused file is kept for ErrorText.
    MCIERROR Open(const std::string& path, std::uint16_t device = MIDI_MAPPER);
    MCIERROR Close(); // stops first
    bool IsOpen() const;
    MCIERROR SetTimeFormat(std::uint32_t format);

    McMode Mode() const;
    MCIERROR Length(std::uint32_t& ms) const;
    MCIERROR Position(std::uint32_t& ms) const;
    // Stops, then moves to `ms` (at most the length).
    MCIERROR Seek(std::uint32_t ms);
    // From the position; at the end of the song it stops at once.
    MCIERROR Play();
    MCIERROR Pause();
    // Only from a pause.
    MCIERROR Resume();
    MCIERROR Stop();

    // The text of `code`, with the reason a file was refused for MCIERR_INVALID_FILE.
    std::string ErrorText(MCIERROR code) const;

    // Whether the thread that plays got real-time scheduling.
    bool PlaysInRealTime() const { return real_time_; }

    // Sends every event due by now; at the end of the song it stops. Returns the microseconds
    // until the next event is due, or -1 when nothing is playing.
    std::int64_t Service();

private:
    std::int64_t PositionUsLocked(std::int64_t now) const;
    MCIERROR StartLocked();
    void HaltLocked(std::int64_t position_us); // notes off, port closed, mode Stopped
    void NotesOffLocked();
    void SendShortLocked(std::uint32_t message);
    // Waits for the driver to hand the buffer back with the lock given up, so that the
    // window's calls answer meanwhile.
    void SendLongLocked(std::unique_lock<InheritingMutex>& guard, const std::uint8_t* data,
                        std::uint32_t size);
    void TakeBackLongLocked(); // a halt takes back a buffer the driver still holds
    void ChaseLocked(); // program, controllers and pitch bend of what came before the position
    void ServiceLocked(std::unique_lock<InheritingMutex>& guard);
    void Worker();

    struct LongBuffer;
    static void LongDone(HMIDIOUT, std::uint16_t message, std::uint32_t, std::uintptr_t param1,
                         std::uintptr_t);

    Clock clock_;
    // The window's thread takes it too: it inherits the play thread's priority meanwhile.
    mutable InheritingMutex lock_;
    std::condition_variable_any wake_;
    bool quit_ = false;
    std::thread worker_;
    bool real_time_ = false;
    // The buffer the driver has not handed back yet, and the wait for it: a lock of its own,
    // as the driver's notification may come while lock_ is held.
    LongBuffer* pending_long_ = nullptr;
    std::mutex long_lock_;
    std::condition_variable long_done_;
    std::uint64_t run_ = 0; // changes with every start and halt

    McMode mode_ = McMode::NotOpen;
    MidiSong song_;
    std::string refused_reason_;
    std::uint16_t device_ = MIDI_MAPPER;
    HMIDIOUT port_ = 0;
    std::size_t next_event_ = 0;
    std::int64_t position_us_ = 0;     // while not playing
    std::int64_t started_at_ = 0;      // the clock when playing began
    std::int64_t started_from_us_ = 0; // the position then
    std::array<std::bitset<128>, 16> sounding_{};
    std::bitset<16> sustained_;
};

} // namespace platform
