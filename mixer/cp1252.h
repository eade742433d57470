#pragma once
// Text of the Windows character set (code page 1252), in which preset names are stored.
#include <QString>

#include <cstdint>
#include <string>

namespace mixer {

// One character a byte; the five bytes the code page leaves unassigned keep their own code.
QString FromCp1252(const std::string& bytes);
// One byte a character; a character the code page cannot hold becomes '?'.
std::string ToCp1252(const QString& text);

} // namespace mixer
