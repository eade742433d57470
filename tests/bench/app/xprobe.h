#pragma once
// Watches an X display for the first painted top-level window of a process.
#include <string>
#include <sys/types.h>

namespace benchapp {

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    bool ok() const { return display_ != nullptr; }
    // A viewable top-level window of `pid` whose middle pixel is no longer the black of the
    // unpainted screen.
    bool HasPaintedWindow(pid_t pid);

private:
    void* display_ = nullptr;
    unsigned long pid_atom_ = 0;
};

} // namespace benchapp
