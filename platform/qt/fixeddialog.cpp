/*
 * Fixes a dialog's size and limits its title bar buttons to those asked for. MakeFixedDialog sets
 * Qt's window flags first, and on X11 also writes a window property that the window manager reads.
 * That property belongs to the native window, so a HintsKeeper stays with the dialog and writes it
 * again each time Qt replaces that window.
 */
#include "platform/qt/fixeddialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(MERIDOLA_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define MERIDOLA_FIXED_DIALOG_XCB 1
#endif

namespace platform {

namespace {

#ifdef MERIDOLA_FIXED_DIALOG_XCB
// The window manager's decoration hints: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintsFunctions = 1;
constexpr std::uint32_t kHintsDecorations = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kFunctionMinimize = 8;
constexpr std::uint32_t kFunctionClose = 32;
constexpr std::uint32_t kDecorBorder = 2;
constexpr std::uint32_t kDecorTitle = 8;
constexpr std::uint32_t kDecorMenu = 16;
constexpr std::uint32_t kDecorMinimize = 32;

struct Buttons {
    bool close = false;
    bool minimise = false;
};

// Does nothing without an X11 connection or a native window; the id can be 0 when a change event
// reports that the window has gone.
void WriteHints(WId window, Buttons buttons) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || window == 0)
        return;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    // Waits for the server's reply. The 0 asks for the atom to be created if it does not exist
    // yet, and the reply is the caller's to free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
    if (atom == nullptr)
        return;
    // Moved and, with their buttons, closed and minimised; never resized or maximised.
    const std::uint32_t functions = kFunctionMove | (buttons.close ? kFunctionClose : 0) |
                                    (buttons.minimise ? kFunctionMinimize : 0);
    const std::uint32_t decorations = kDecorBorder | kDecorTitle |
                                      (buttons.close || buttons.minimise ? kDecorMenu : 0) |
                                      (buttons.minimise ? kDecorMinimize : 0);
    // With a close box alone, functions are 4 + 32 = 36 and decorations 2 + 8 + 16 = 26; with both
    // buttons they are 44 and 58, with neither 4 and 10. The first word marks both fields as
    // valid.
    const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, functions,
                                                decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                        atom->atom, atom->atom, 32, hints.size(), hints.data());
    std::free(atom);
    // xcb buffers its requests; the flush sends the property now instead of with some later
    // request.
    xcb_flush(connection);
}

// Writes the hints again whenever the dialog gets a new native window.
class HintsKeeper : public QObject {
public:
    // The dialog is the parent and so deletes the keeper; no one else needs to hold it.
    HintsKeeper(QWidget& dialog, Buttons buttons) : QObject(&dialog), buttons_(buttons) {
        dialog.installEventFilter(this);
    }
    // Reads internalWinId, which never creates a window, whereas winId could do so in the middle
    // of the change. Returning false lets the dialog handle the event as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange)
            WriteHints(static_cast<QWidget*>(watched)->internalWinId(), buttons_);
        return false;
    }

private:
    Buttons buttons_;
};
#endif

} // namespace

void MakeFixedDialog(QWidget& dialog, QSize client_size, bool close_box, bool minimise_box) {
    // CustomizeWindowHint turns off Qt's default title bar set, so a button appears in the flags
    // only if it is added here.
    Qt::WindowFlags flags = (minimise_box ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (close_box)
        flags |= Qt::WindowCloseButtonHint;
    if (minimise_box)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    // Flags come before the winId call below, since changing them can make Qt recreate the native
    // window.
    dialog.setWindowFlags(flags);
    dialog.setFixedSize(client_size);
#ifdef MERIDOLA_FIXED_DIALOG_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const Buttons buttons{close_box, minimise_box};
        new HintsKeeper(dialog, buttons);
        // The native window now, so that the hints are there before it is first shown.
        WriteHints(dialog.winId(), buttons);
    }
#endif
}

} // namespace platform
