// The prefix's log, harnolt.log: where the output of the programs its starters start (the menu
// entry, the log-on entry, harnolt-prefix start, a restart of the prefix) goes. Appended to, and
// kept bounded: a start that finds it at its limit or over moves it to harnolt.log.1 (replacing
// the older copy) and begins a new one. A program that runs on keeps writing to the file it was
// given, so the two files hold at most about twice the limit plus what long runs add.
#pragma once

#include <cstdint>
#include <string>

namespace host::posix {

constexpr std::uintmax_t kProgramLogLimit = 1024 * 1024;

std::string programLogPath(const std::string& prefix);

// Opened for appending (close-on-exec, the owner's alone), rotated first when it reached the
// limit; -1 with errno when it cannot be opened.
int openProgramLog(const std::string& prefix, std::uintmax_t limit = kProgramLogLimit);

// Its last lines (at most `count`), for a user asking what happened.
std::string lastLogLines(const std::string& prefix, std::size_t count);

}  // namespace host::posix
