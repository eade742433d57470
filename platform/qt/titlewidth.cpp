#include "platform/qt/titlewidth.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// Room for a window manager's title bar beside the title: its icon and three buttons with their
// spacing, and some slack for a title font wider than the window's.
constexpr int kTitleBarAllowance = 120;

// The title as the window system shows it: Qt adds the program's name after another caption.
QString ShownTitle(const QString& caption) {
    const QString program = QGuiApplication::applicationDisplayName();
    if (program.isEmpty() || caption == program)
        return caption;
    return caption + QStringLiteral(" \u2014 ") + program;
}

} // namespace

int TitleBarWidth(const QWidget& window) {
    const QString title = ShownTitle(window.windowTitle());
    // Window managers draw titles in bold, in the desktop's title font or one near the
    // window's; the wider of the two stands in for theirs.
    int advance = 0;
    for (QFont font : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        advance = std::max(advance, QFontMetrics(font).horizontalAdvance(title));
    }
    int width = advance + kTitleBarAllowance;
    if (const QScreen* screen = window.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    return width;
}

} // namespace platform
