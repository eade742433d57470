/*
 * Drives an X server as a client of its own, sending fake key events through the XTest extension.
 * The constructor either leaves a usable connection or a null one, and the other calls use it
 * unchecked, so ok() must be true first. The focus window is made on the first TakeFocus and lives
 * until the destructor.
 */
#include "tests/support/xkeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

XKeyboard::XKeyboard(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // A server without XTest is treated like no server at all: the connection is closed and ok()
    // answers false.
    if (display != nullptr &&
        !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    display_ = display;
}

XKeyboard::~XKeyboard() {
    if (display_ == nullptr)
        return;
    auto* display = static_cast<Display*>(display_);
    if (window_ != 0)
        XDestroyWindow(display, window_);
    XCloseDisplay(display);
}

void XKeyboard::TakeFocus() {
    auto* display = static_cast<Display*>(display_);
    if (window_ == 0) {
        window_ =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 0, 100, 100, 0, 0, 0);
        // The window is mapped before it gets the focus, since X refuses the focus to one that is
        // not viewable.
        XMapWindow(display, window_);
        XSync(display, False);
    }
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    XSync(display, False);
}

void XKeyboard::Press(unsigned keycode) {
    auto* display = static_cast<Display*>(display_);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    // Xlib buffers requests; without the flush the key could wait in this process until a later
    // call.
    XFlush(display);
}

void XKeyboard::Release(unsigned keycode) {
    auto* display = static_cast<Display*>(display_);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XFlush(display);
}

bool XKeyboard::SetRepeat(unsigned delay_ms, unsigned interval_ms) {
    auto* display = static_cast<Display*>(display_);
    const bool set = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay_ms, interval_ms);
    XSync(display, False);
    return set;
}

} // namespace testsupport
