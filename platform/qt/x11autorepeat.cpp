#include "platform/qt/x11autorepeat.h"

#include <QGuiApplication>

#include <cstdlib>

#if defined(MERIDOLA_HAVE_XCB_XKB) && QT_CONFIG(xcb)
// The header names a field "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace platform {

bool RequestDetectableAutoRepeat() {
#if defined(MERIDOLA_HAVE_XCB_XKB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // On Qt's own connection, which has taken the XKB extension into use already; the answer
    // is the setting as the server holds it afterwards.
    constexpr auto kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply =
        xcb_xkb_per_client_flags_reply(connection,
                                       xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                                kDetectable, kDetectable, 0, 0, 0),
                                       nullptr);
    if (reply == nullptr)
        return false;
    const bool granted = (reply->supported & kDetectable) != 0 && (reply->value & kDetectable) != 0;
    std::free(reply);
    return granted;
#else
    return false;
#endif
}

} // namespace platform
