#pragma once
// The look every window of the program shares, over the platform's style: buttons of message
// boxes show their text alone, and a drop-down list opens below its box with at most
// kDropDownRows rows and scrolls, as the system's list boxes do. Some styles (Fusion among
// them) open a list over its box as tall as its entries and ignore the row limit.
#include <QProxyStyle>

namespace platform {

inline constexpr int kDropDownRows = 8;

class WindowStyle : public QProxyStyle {
public:
    using QProxyStyle::polish;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override;
    void polish(QWidget* widget) override;
};

// The window style for the whole application; run once its object exists.
void UseWindowStyle();

} // namespace platform
