#pragma once
// How wide a window must be for a window manager to show its whole title: the title as the
// window system has it, in a bold title font, beside the manager's icon and buttons.
class QWidget;

namespace platform {

// The width `window` needs for its current title, at most nine tenths of its screen.
int TitleBarWidth(const QWidget& window);

} // namespace platform
