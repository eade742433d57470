/*
 * Keeps the card's state in a file that several processes share. Each access opens the file and
 * holds an exclusive lock until it closes the descriptor, so an update is one step to the others.
 * A file too short for a whole record, such as a new one, counts as a card just powered on.
 */
#include "tests/support/fakeemux/fakeemuxstate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fakeemux {

namespace {

State PowerOn() {
    State s{};
    s.values[Master] = s.values[Pcm] = s.values[Synth] = 24;
    s.values[Treble] = s.values[Bass] = 8;
    s.values[ReverbMode] = s.playing_reverb = 4;
    s.values[ChorusMode] = s.playing_chorus = 2;
    s.values[SynthBass] = 5;
    s.values[SynthTreble] = 9;
    return s;
}

int OpenLocked() {
    const char* path = std::getenv("FAKE_EMUX_STATE");
    if (!path)
        throw std::runtime_error("FAKE_EMUX_STATE is not set");
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        throw std::runtime_error("fake Emux state cannot be opened");
    return fd;
}

State Load(int fd) {
    State s{};
    return ::pread(fd, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s) ? s : PowerOn();
}

} // namespace

// The callback must not call Read or Update: they would open the file anew and wait for the lock
// held here.
void Update(void (*change)(State&, void*), void* context) {
    const int fd = OpenLocked();
    State s = Load(fd);
    change(s, context);
    const bool written = ::pwrite(fd, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s);
    ::close(fd);
    if (!written)
        throw std::runtime_error("fake Emux state cannot be written");
}

State Read() {
    const int fd = OpenLocked();
    const State s = Load(fd);
    ::close(fd);
    return s;
}

} // namespace fakeemux
