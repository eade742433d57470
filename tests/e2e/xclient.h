#pragma once
// What a window manager and another X client would do to MERIDOLA's window, for the
// end-to-end tests (there is no window manager under Xvfb).
#include <string>

namespace e2e {

// Sends WM_DELETE_WINDOW, as a window manager does when the user closes the window.
bool CloseWindow(const std::string& display, unsigned long window);

// Another program's window, mapped over the whole screen for as long as the object lives.
class CoveringWindow {
public:
    explicit CoveringWindow(const std::string& display);
    ~CoveringWindow();
    CoveringWindow(const CoveringWindow&) = delete;
    CoveringWindow& operator=(const CoveringWindow&) = delete;
    bool ok() const { return window_ != 0; }
    // Whether `window` is stacked above this one.
    bool IsBelow(unsigned long window) const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace e2e
