// Windows' rules for splitting a command line into arguments, the same for every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The arguments as a C runtime's start-up code splits them: blanks (space, tab) separate;
// double quotes group blanks into an argument and are removed; inside or outside quotes, 2n
// backslashes before a quote give n backslashes and the quote delimits, 2n+1 give n and a
// literal quote; other backslashes are literal; "" inside a quoted part gives a literal quote.
// The program name (the first argument) follows the simpler rule the system uses for it: quotes
// group blanks and are removed, backslashes are always literal, and it ends at the first blank
// outside quotes.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace host
