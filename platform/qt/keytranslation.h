#pragma once
// The translation of Qt's key events into Windows key messages: the physical key of an X11/xkb
// key code, or the Qt key where the platform reports no key code, as a US-layout virtual key.
#include "platform/windows/virtualkeys.h"

#include <cstdint>

class QKeyEvent;

namespace platform {

// A Windows key message made from a Qt key event.
struct KeyMessage {
    std::uint16_t message = 0; // 0: none
    std::uint16_t key_code = 0;
    std::uint32_t key_data = 0;
};

// The US-layout virtual-key code of an X11/xkb key code (evdev + 8), 0 for an unknown key.
std::uint8_t VirtualKeyOfScanCode(std::uint32_t scan_code);
// The virtual-key code for a Qt key where no physical key code is known (0: unknown).
std::uint8_t VirtualKeyOfQtKey(int qt_key, bool keypad);
// The message for one Qt key event. `use_scan_code`: the platform reports xkb key codes.
KeyMessage TranslateKeyEvent(const QKeyEvent& event, bool use_scan_code);

} // namespace platform
