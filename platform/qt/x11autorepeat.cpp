#include "platform/qt/x11autorepeat.h"

#include <QGuiApplication>

// Xlib's macros (None, KeyPress, Bool) clash with Qt's names: its headers come last.
#if defined(MERIDOLA_HAVE_XLIB) && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace platform {

bool RequestDetectableAutoRepeat() {
#if defined(MERIDOLA_HAVE_XLIB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return false;
    // One round trip: the answer is the setting as the server holds it afterwards.
    Bool supported = False;
    const Bool detectable = XkbSetDetectableAutoRepeat(display, True, &supported);
    return supported && detectable;
#else
    return false;
#endif
}

} // namespace platform
