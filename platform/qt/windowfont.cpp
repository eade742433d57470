#include "platform/qt/windowfont.h"

#include <QApplication>
#include <QFontInfo>

namespace platform {

namespace {

QFont Sized(const QString& family, int pixels) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QFont WindowFont() {
    // Asked by name, fontconfig answers with some family whatever is installed: what counts is
    // the family the font resolves to.
    QFont font = Sized(QStringLiteral("Liberation Sans"), 11);
    if (QFontInfo(font).family() == QLatin1String("Liberation Sans"))
        return font;
    return Sized(QStringLiteral("DejaVu Sans"), 10);
}

void UseWindowFont() {
    QApplication::setFont(WindowFont());
}

} // namespace platform
