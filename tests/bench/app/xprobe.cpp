#include "xprobe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace benchapp {

namespace {
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
} // windows come and go while we look
} // namespace

XProbe::XProbe(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return;
    XSetErrorHandler(IgnoreErrors);
    display_ = display;
    pid_atom_ = XInternAtom(display, "_NET_WM_PID", False);
}

XProbe::~XProbe() {
    if (display_ != nullptr)
        XCloseDisplay(static_cast<Display*>(display_));
}

bool XProbe::HasPaintedWindow(pid_t pid) {
    auto* display = static_cast<Display*>(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    bool painted = false;
    for (unsigned i = 0; i < count && !painted; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pid_atom_, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &left, &data) != Success ||
            data == nullptr)
            continue;
        const bool ours =
            items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes{};
        if (!ours || XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        XImage* image = XGetImage(display, children[i], attributes.width / 2, attributes.height / 2,
                                  1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            continue;
        painted = XGetPixel(image, 0, 0) != 0;
        XDestroyImage(image);
    }
    XFree(children);
    return painted;
}

} // namespace benchapp
