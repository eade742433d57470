#pragma once
// What the built programs print, read back: its lines, and a device's number as midiplay --list
// shows it.
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number midiplay --list gives the device of this name; -1 when it is not listed.
inline int MidiplayDeviceNumber(const std::string& name) {
    std::string out;
    EXPECT_EQ(testsupport::RunProgram(testsupport::BinDir() / "midiplay", {"--list"}, &out), 0);
    for (const std::string& line : Lines(out)) {
        const auto space = line.find(' ');
        if (line.substr(space + 1) == name)
            return std::stoi(line.substr(0, space));
    }
    return -1;
}

} // namespace e2e
