// The command line a Windows program would see after its name, made from a C argument vector.
#pragma once

#include <string>

namespace platform_main {

// argv[1..] joined by blanks, each quoted by Windows' rules where it must be, so splitting the
// result by those rules gives the arguments back.
std::string commandTail(int argc, char** argv);

}  // namespace platform_main
