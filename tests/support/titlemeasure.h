#pragma once
// What a window manager's title bar needs to show a title whole: openbox's own title font, as
// its installed settings name it (sans, 8 points, bold), and some 80 pixels for its icon and
// three buttons.
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace testsupport {

inline int TitleBarNeeds(const QString& title) {
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 80;
}

} // namespace testsupport
