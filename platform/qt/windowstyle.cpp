#include "platform/qt/windowstyle.h"

#include <QApplication>
#include <QComboBox>

namespace platform {

int WindowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* answer) const {
    if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    // A list below its box honours the box's row limit.
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
}

void WindowStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Every drop-down of every window, whoever made it.
    if (auto* list = qobject_cast<QComboBox*>(widget))
        list->setMaxVisibleItems(kDropDownRows);
}

void UseWindowStyle() {
    QApplication::setStyle(new WindowStyle);
}

} // namespace platform
