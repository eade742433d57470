/*
 * Watches top-level menus show and go, without ever consuming an event: the first to open turns
 * capture off, the last to close restores it if it was on.
 */
#include "app/menucapture.h"

#include "station/context.h"

#include <QEvent>
#include <QMenu>

namespace app {

bool MenuCapture::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Destroy)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr || !menu->isWindow())
        return false;
    if (type == QEvent::Show) {
        if (open_.contains(menu))
            return false;
        open_.removeAll(nullptr);
        if (open_.isEmpty()) {
            // Read before CaptureOff, and not again for submenus, which open with capture already
            // off.
            was_capturing_ = ctx_.CaptureKeys;
            station::CaptureOff(ctx_);
        }
        open_.push_back(menu);
    } else {
        Closed(menu);
    }
    return false;
}

void MenuCapture::Closed(QMenu* menu) {
    if (!open_.contains(menu))
        return;
    open_.removeAll(menu);
    // Entries of deleted menus turn null; left in, they would keep the list from emptying.
    open_.removeAll(nullptr);
    if (open_.isEmpty() && was_capturing_)
        station::RestoreCapture(ctx_);
}

} // namespace app
