// The two options every Linux program answers without starting: --version and --help. A program
// written for Windows gets its whole command tail, so only a tail of exactly one of them is taken.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace platform_main {

// What --version prints for a program of this package: "NAME (Harnolt) VERSION".
std::string versionLine(const std::string& program);

// When argv is the program's name and exactly "--version" or "--help", prints the answer to out
// and gives the exit status; otherwise nothing, and the program runs with its command tail.
std::optional<int> answerStandardOption(const std::string& program, int argc, const char* const* argv,
                                        std::ostream& out);

}  // namespace platform_main
