/*
 * Converts between code page 1252 bytes and QString through one table for 0x80 to 0x9F, read
 * forwards by index and backwards by search; outside that range byte and character code are equal.
 */
#include "platform/qt/windowstext.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// 0x80..0x9F; 0 marks the codes without a character.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t CharacterOf(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    // Also reached by the codes marked 0, so 0x81 becomes U+0081, while 0x80 becomes U+20AC.
    return byte; // the rest of the code page is Latin-1
}

} // namespace

QString FromWindowsText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes)
        text.append(QChar(CharacterOf(static_cast<std::uint8_t>(byte))));
    return text;
}

std::string ToWindowsText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Goes by UTF-16 unit, so a character outside the basic plane gives two question marks.
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        char byte = '?';
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            byte = static_cast<char>(code);
        } else {
            for (std::size_t i = 0; i < kHighControls.size(); ++i) {
                // U+20AC matches entry 0 and gives 0x80; U+0081 matches the empty entry 1 and
                // gives 0x81.
                if (kHighControls[i] == code || (kHighControls[i] == 0 && code == 0x80 + i)) {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace platform
