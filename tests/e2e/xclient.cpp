/*
 * Talks to an X server directly through Xlib to read a window's icons, ask a window to close, and
 * cover the screen to check stacking order. The two free functions each open a connection and
 * close it before they return. CoveringWindow holds its connection for as long as it lives,
 * because its window exists only while that connection is open.
 */
#include "xclient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

// An empty result means no connection, no icon property or no complete image; the caller cannot
// tell which.
std::vector<WindowIconImage> WindowIcons(const std::string& display_name, unsigned long window) {
    std::vector<WindowIconImage> images;
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return images;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Format 32 comes as longs: width, height, then width * height pixels, image after image.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                           1L << 24, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands over format 32 items as longs even where a long has 64 bits, so reading them
        // as 32-bit integers would go wrong there.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        // Needs room for a width and a height. A lone 16 by 16 icon has 258 values: 2 for the size
        // and 256 pixels, which leaves at equal to count.
        for (unsigned long at = 0; at + 2 <= count;) {
            WindowIconImage image;
            image.width = static_cast<int>(values[at]);
            image.height = static_cast<int>(values[at + 1]);
            const unsigned long pixels = values[at] * values[at + 1];
            at += 2;
            if (pixels > count - at)
                break; // a cut-off image: not the window's
            for (unsigned long i = 0; i < pixels; ++i)
                image.argb.push_back(static_cast<std::uint32_t>(values[at + i]));
            at += pixels;
            images.push_back(std::move(image));
        }
    }
    // Outside the block above, since a property of another format also returns memory to free.
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return images;
}

// True means that the request was sent, not that the window has closed; its program decides that
// in its own time.
bool CloseWindow(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

CoveringWindow::CoveringWindow(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return;
    display_ = display;
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                  static_cast<unsigned>(DisplayWidth(display, screen)),
                                  static_cast<unsigned>(DisplayHeight(display, screen)), 0, 0,
                                  WhitePixel(display, screen));
    XMapRaised(display, window_);
    // Waits until the server has handled the requests, not merely until they are sent.
    XSync(display, False);
}

// Closing the connection also destroys the window.
CoveringWindow::~CoveringWindow() {
    if (display_ != nullptr)
        XCloseDisplay(static_cast<Display*>(display_));
}

// Needs the connection opened by the constructor. Looks at direct children of the root alone, so a
// window that a window manager has put inside a frame is not found and gives false.
bool CoveringWindow::IsBelow(unsigned long window) const {
    auto* display = static_cast<Display*>(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    // Children come bottom first.
    int mine = -1, theirs = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == window_)
            mine = static_cast<int>(i);
        if (children[i] == window)
            theirs = static_cast<int>(i);
    }
    XFree(children);
    // With mine at 1 and theirs at 2 the result is true. A window not found stays at -1 and can
    // never be above.
    return mine >= 0 && theirs > mine;
}

} // namespace e2e
