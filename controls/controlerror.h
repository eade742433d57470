#pragma once
// The error the custom controls raise when a property gets a value they cannot take (a tab stop
// that is not a number, tab stops the list refuses). what() is the text shown to the user.
#include <QString>
#include <stdexcept>
#include <string>

namespace controls {

class ControlError : public std::runtime_error {
public:
    explicit ControlError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

} // namespace controls
