#pragma once
// What a window manager and another X client would do to MERIDOLA's window, for the
// end-to-end tests (there is no window manager under Xvfb).
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// One image of a window's _NET_WM_ICON: pixels row by row, 0xAARRGGBB, not premultiplied.
struct WindowIconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Every image of the window's _NET_WM_ICON; none when it has no such property.
std::vector<WindowIconImage> WindowIcons(const std::string& display, unsigned long window);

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
