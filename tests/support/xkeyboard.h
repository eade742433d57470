#pragma once
// The PC keyboard of an X display, pressed through XTest: the server takes each key as the
// user's own, repeats it while it is held and sends its events to the window with the focus.
#include <string>

namespace testsupport {

class XKeyboard {
public:
    explicit XKeyboard(const std::string& display);
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;
    bool ok() const { return display_ != nullptr; }

    // `keycode`: the X key code (evdev + 8; 24 is Q). Each call reaches the server at once.
    void Press(unsigned keycode);
    void Release(unsigned keycode);
    // The server's auto-repeat for every client: first repeat after `delay_ms`, then every
    // `interval_ms`.
    bool SetRepeat(unsigned delay_ms, unsigned interval_ms);
    // Another program takes the keyboard: a window of this client, mapped, gets the focus.
    void TakeFocus();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace testsupport
