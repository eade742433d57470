#pragma once
// Names in files, messages, the manager library's answers and the drivers' device names are
// bytes of the Windows character set (code page 1252); inside the Qt controls they are QString.
// These two convert where such bytes meet a control.
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Every byte has a character; the five unassigned codes map to the control characters of
// the same value, as the system's own conversion does.
QString FromWindowsText(std::string_view bytes);
// One byte a character; a character the code page lacks becomes '?'.
std::string ToWindowsText(const QString& text);

} // namespace platform
