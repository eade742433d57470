#pragma once
// What every program of the suite answers on its command line, written one way: `--help`
// prints its usage ("Usage: NAME ..." in lines within 80 columns), `--version` its name,
// version and licence; both to standard output, and the program then ends with 0.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The suite's version ("0.1").
const char* ProgramVersion();

// "NAME VERSION" and the licence lines, as --version prints them.
std::string VersionText(std::string_view program);

// For `word` (one argument): prints the usage for -h/--help, the version text for --version,
// and returns the exit code 0; for any other word returns nothing and prints nothing.
std::optional<int> StandardOption(std::string_view word, std::string_view program,
                                  std::string_view usage);

// Prints "NAME: REASON (try --help)" to standard error and returns 2, the exit code of a bad
// command line.
int BadCommandLine(std::string_view program, std::string_view reason);

} // namespace platform
