/*
 * Finds a process's main window through the properties that the window manager and the programs
 * set, then learns of drawing into it from the Damage extension. The constructor connects and
 * interns the atoms; ok() should hold before the other calls are made. WatchMainWindow() picks the
 * window and creates the damage object, Drawn() collects and re-arms its events, and Reset() drops
 * both so that another process can be watched over the same connection.
 */
#include "xprobe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <vector>

namespace benchapp {

namespace {

// Indexes atoms_ and the constructor's name list, so both must keep this order, and atoms_ needs
// kCount elements.
enum AtomIndex { kPid, kClientList, kType, kTypeNormal, kWmCheck, kCount };

// Xlib's default handler ends the program on an error, which a window closed between two requests
// would cause.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // windows come and go while we look
}

// The values of a 32-bit list property; empty when there is none.
std::vector<unsigned long> Property(Display* display, Window window, Atom name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual, &format, &items,
                           &left, &data) != Success ||
        data == nullptr)
        return values;
    if (format == 32) {
        // Xlib returns 32-bit items as an array of long, even where long has 64 bits.
        const auto* list = reinterpret_cast<unsigned long*>(data);
        values.assign(list, list + items);
    }
    XFree(data);
    return values;
}

} // namespace

XProbe::XProbe(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return;
    // The handler applies to the whole process, not just to this display.
    XSetErrorHandler(IgnoreErrors);
    display_ = display;
    int error_base = 0;
    if (!XDamageQueryExtension(display, &damage_event_base_, &error_base))
        damage_event_base_ = -1;
    const char* names[kCount] = {"_NET_WM_PID", "_NET_CLIENT_LIST", "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_SUPPORTING_WM_CHECK"};
    for (int i = 0; i < kCount; ++i)
        atoms_[i] = XInternAtom(display, names[i], False);
}

XProbe::~XProbe() {
    if (display_ == nullptr)
        return;
    Reset();
    XCloseDisplay(static_cast<Display*>(display_));
}

bool XProbe::Managed() {
    auto* display = static_cast<Display*>(display_);
    return !Property(display, DefaultRootWindow(display), atoms_[kWmCheck], XA_WINDOW).empty();
}

bool XProbe::WatchMainWindow(pid_t pid) {
    if (window_ != 0)
        return true;
    auto* display = static_cast<Display*>(display_);
    // The manager lists its clients in the order it took them.
    for (const unsigned long client :
         Property(display, DefaultRootWindow(display), atoms_[kClientList], XA_WINDOW)) {
        const auto owner = Property(display, client, atoms_[kPid], XA_CARDINAL);
        if (owner.size() != 1 || static_cast<pid_t>(owner[0]) != pid)
            continue;
        const auto types = Property(display, client, atoms_[kType], XA_ATOM);
        // A window that states no type passes as normal; otherwise its first listed type decides.
        if (!types.empty() && types[0] != atoms_[kTypeNormal])
            continue; // a splash screen, a tool window
        Window owner_window = 0;
        if (XGetTransientForHint(display, client, &owner_window) && owner_window != 0)
            continue; // a dialog
        window_ = client;
        // At this level an event comes when the damage turns from empty to non-empty, and no
        // further one until Drawn() subtracts it.
        damage_ = XDamageCreate(display, client, XDamageReportNonEmpty);
        XWindowAttributes attributes{};
        // Drawing done before the watch began is missed; a window already shown counts now.
        drawn_ = XGetWindowAttributes(display, client, &attributes) != 0 &&
                 attributes.map_state == IsViewable;
        XFlush(display);
        return true;
    }
    return false;
}

bool XProbe::Drawn(int timeout_ms) {
    auto* display = static_cast<Display*>(display_);
    // Events Xlib has already queued would not wake poll(), so the socket is waited on only when
    // the queue is empty.
    if (XPending(display) == 0) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, timeout_ms);
    }
    bool drawn = drawn_;
    drawn_ = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damage_event_base_ + XDamageNotify)
            continue;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (damage.damage == damage_) {
            drawn = true;
            XDamageSubtract(display, damage_, None, None); // report the next drawing too
        }
    }
    // Sends the buffered subtract requests now, so that the server can report new drawing before
    // the next call.
    XFlush(display);
    return drawn;
}

void XProbe::Reset() {
    auto* display = static_cast<Display*>(display_);
    if (damage_ != 0)
        XDamageDestroy(display, damage_);
    // Waits until the server has handled the destroy request and discards queued events, so the
    // old window's drawing is not counted for the next one.
    XSync(display, True);
    window_ = 0;
    damage_ = 0;
    drawn_ = false;
}

} // namespace benchapp
