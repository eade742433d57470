#pragma once
// Watches an X display managed by a window manager for a process's main window: its first
// managed top-level window of the normal type that belongs to no other window (not a splash
// screen, not a dialog), and for the drawing done into it.
#include <string>
#include <sys/types.h>

namespace benchapp {

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    bool ok() const { return display_ != nullptr && damage_event_base_ >= 0; }

    // Whether a window manager has taken the display (it names itself on the root window).
    bool Managed();
    // Looks for the main window of `pid`; once found, every drawing into it is reported by
    // Drawn(). True when it is being watched.
    bool WatchMainWindow(pid_t pid);
    // Waits up to `timeout_ms` for drawing into the watched window; true if there was some
    // since the last call (a window found already visible counts as drawn once).
    bool Drawn(int timeout_ms);
    // Forgets the watched window.
    void Reset();

private:
    void* display_ = nullptr;
    int damage_event_base_ = -1;
    unsigned long atoms_[5] = {};
    unsigned long window_ = 0;
    unsigned long damage_ = 0;
    bool drawn_ = false;
};

} // namespace benchapp
