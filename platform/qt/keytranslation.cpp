/*
 * Turns a Qt key event into the message, key code and key data of a Windows key message.
 * TranslateKeyEvent looks the physical key up by its key code first, and falls back on the Qt key
 * when that gives nothing. Both lookups return 0 for an unknown key, and a key unknown to both
 * gives a message of 0. The functions keep no state between events.
 */
#include "platform/qt/keytranslation.h"

#include <QKeyEvent>

#include <array>

namespace platform {

// The table is built at compile time and indexed directly by key code, so a lookup costs one
// bounds check. The result depends on the key's place and not on the user's layout: key code 24
// gives 'Q' even where that key types another letter.
std::uint8_t VirtualKeyOfScanCode(std::uint32_t scan_code) {
    // X11/xkb key codes of a PC keyboard (the evdev code + 8), US layout.
    static constexpr auto kTable = [] {
        // Starts as all zeros, so key codes not assigned below count as unknown. The last one
        // assigned is 135, hence 136 entries.
        std::array<std::uint8_t, 136> t{};
        t[9] = 27; // Escape
        // Virtual keys of digits and capital letters equal their ASCII codes, so the characters
        // are stored as they are: t[10] is '1' = 49 and t[19] is '0' = 48. The letter rows below
        // work the same way.
        const char digits[] = "1234567890";
        for (int i = 0; i < 10; ++i)
            t[10 + i] = static_cast<std::uint8_t>(digits[i]);
        t[20] = VK_OEM_MINUS;
        t[21] = VK_OEM_PLUS;
        t[22] = 8; // Backspace
        t[23] = 9; // Tab
        const char top[] = "QWERTYUIOP";
        for (int i = 0; i < 10; ++i)
            t[24 + i] = static_cast<std::uint8_t>(top[i]);
        t[34] = VK_OEM_4;
        t[35] = VK_OEM_6;
        t[36] = 13; // Return
        t[37] = 17; // left Control
        const char middle[] = "ASDFGHJKL";
        for (int i = 0; i < 9; ++i)
            t[38 + i] = static_cast<std::uint8_t>(middle[i]);
        t[47] = VK_OEM_1;
        t[48] = VK_OEM_7;
        t[49] = VK_OEM_3;
        t[50] = 16; // left Shift
        t[51] = VK_OEM_5;
        const char bottom[] = "ZXCVBNM";
        for (int i = 0; i < 7; ++i)
            t[52 + i] = static_cast<std::uint8_t>(bottom[i]);
        t[59] = VK_OEM_COMMA;
        t[60] = VK_OEM_PERIOD;
        t[61] = VK_OEM_2;
        t[62] = 16;  // right Shift
        t[63] = 106; // keypad *
        t[64] = 18;  // left Alt
        t[65] = 32;  // space
        t[66] = 20;  // Caps Lock
        for (int i = 0; i < 10; ++i)
            t[67 + i] = static_cast<std::uint8_t>(112 + i); // F1..F10
        t[77] = 144;                                        // Num Lock
        t[78] = 145;                                        // Scroll Lock
        // Key codes 79 to 91 run along the keypad rows: 7 8 9 -, 4 5 6 +, 1 2 3, 0 and the point.
        // So t[79] is 103 for keypad 7 and t[91] is 110 for the point, whatever the Num Lock
        // state.
        const std::uint8_t keypad[] = {103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110};
        for (int i = 0; i < 13; ++i)
            t[79 + i] = keypad[i];
        t[94] = 226;  // the key between left Shift and Z on 102-key boards
        t[95] = 122;  // F11
        t[96] = 123;  // F12
        // Shares 13 with the main Return key, as both Control keys share 17 and both Alt keys 18;
        // the key code alone does not tell the two apart.
        t[104] = 13;  // keypad Enter
        t[105] = 17;  // right Control
        t[106] = 111; // keypad /
        t[107] = 44;  // Print
        t[108] = 18;  // right Alt
        t[110] = 36;  // Home
        t[111] = 38;  // Up
        t[112] = 33;  // Page Up
        t[113] = 37;  // Left
        t[114] = 39;  // Right
        t[115] = 35;  // End
        t[116] = 40;  // Down
        t[117] = 34;  // Page Down
        t[118] = 45;  // Insert
        t[119] = 46;  // Delete
        t[127] = 19;  // Pause
        t[133] = 91;  // left Windows key
        t[134] = 92;  // right Windows key
        t[135] = 93;  // Menu
        return t;
    }();
    return scan_code < kTable.size() ? kTable[scan_code] : 0;
}

// Works from the character or key name Qt reports, so the range tests rely on Qt numbering its
// letters, digits and function keys without gaps. Key_5 gives '5' = 53, or 96 + 5 = 101 from the
// keypad.
std::uint8_t VirtualKeyOfQtKey(int qt_key, bool keypad) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return static_cast<std::uint8_t>('A' + (qt_key - Qt::Key_A));
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return static_cast<std::uint8_t>(keypad ? 96 + (qt_key - Qt::Key_0)
                                                : '0' + (qt_key - Qt::Key_0));
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12)
        return static_cast<std::uint8_t>(112 + (qt_key - Qt::Key_F1));
    switch (qt_key) {
    // The shifted characters of the US layout's number row name the same physical key.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    // The same character can come from two keys: '*' is keypad * (106) or Shift+8 on the main
    // block. The keypad flag decides here, as it does for minus, plus, period and slash.
    case Qt::Key_Asterisk:
        return keypad ? 106 : '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Minus:
        return keypad ? 109 : VK_OEM_MINUS;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Plus:
        return keypad ? 107 : VK_OEM_PLUS;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Period:
        return keypad ? 110 : VK_OEM_PERIOD;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return keypad ? 111 : VK_OEM_2;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    // The keypad flag is not looked at for these keys: a keypad 4 that Qt reports as Left gives 37
    // here, while its key code 83 gives 100 in the table.
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

KeyMessage TranslateKeyEvent(const QKeyEvent& event, bool use_scan_code) {
    KeyMessage msg;
    std::uint8_t vk = 0;
    // A key code of 0 means the event carries none, as with events made by a program. The caller's
    // flag matters because other platforms number their scan codes differently, and the table
    // would then name the wrong key.
    if (use_scan_code && event.nativeScanCode() != 0)
        vk = VirtualKeyOfScanCode(event.nativeScanCode());
    if (vk == 0)
        vk = VirtualKeyOfQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
    // The message is still at its default of 0 here, which tells the caller that there is nothing
    // to send.
    if (vk == 0)
        return msg;
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    msg.key_code = vk;
    // Stays 1 for auto-repeat too, since each Qt event becomes one message of its own.
    msg.key_data = 1; // repeat count
    if (alt)
        msg.key_data |= kKeyDataAlt;
    // The first press of A without Alt gives WM_KEYDOWN with data 1; its repeats add the
    // previous-down flag. Any event that is not a press is taken as a release, which sets both
    // previous-down and transition-up, because the key was down until then.
    if (event.type() == QEvent::KeyPress) {
        msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        if (event.isAutoRepeat())
            msg.key_data |= kKeyDataPreviousDown;
    } else {
        msg.message = alt ? WM_SYSKEYUP : WM_KEYUP;
        msg.key_data |= kKeyDataPreviousDown | kKeyDataTransitionUp;
    }
    return msg;
}

} // namespace platform
