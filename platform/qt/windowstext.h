#pragma once
// Names in files and messages are bytes of the Windows character set (code page 1252); inside
// the program they are QString. These two convert at the file boundary.
#include <QString>

#include <string>
#include <string_view>

namespace effects {

// Every byte has a character; the five unassigned codes map to the control characters of
// the same value, as the system's own conversion does.
QString FromWindowsText(std::string_view bytes);
// One byte a character; a character the code page lacks becomes '?'.
std::string ToWindowsText(const QString& text);

} // namespace effects
