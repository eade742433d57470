/*
 * Gives programs shared answers to the standard options and to a bad command line. StandardOption
 * and BadCommandLine print and hand back an exit code, leaving it to the caller to end the
 * program.
 */
#include "platform/program/commandline.h"

#include <cstdio>

namespace platform {

const char* ProgramVersion() {
    return MERIDOLA_VERSION;
}

std::string VersionText(std::string_view program) {
    std::string text(program);
    text += ' ';
    text += ProgramVersion();
    text += "\nCopyright (C) 2026 The MERIDOLA developers"
            "\nLicense GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

std::optional<int> StandardOption(std::string_view word, std::string_view program,
                                  std::string_view usage) {
    if (word == "-h" || word == "--help") {
        // Written by length, because a string_view need not end in a zero byte.
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (word == "--version") {
        const std::string text = VersionText(program);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // An empty result means the word is the caller's to handle, unlike 0, which means it was
    // answered.
    return std::nullopt;
}

int BadCommandLine(std::string_view program, std::string_view reason) {
    // The precision bounds each view, for the same reason.
    std::fprintf(stderr, "%.*s: %.*s (try --help)\n", static_cast<int>(program.size()),
                 program.data(), static_cast<int>(reason.size()), reason.data());
    return 2;
}

} // namespace platform
