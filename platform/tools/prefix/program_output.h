// A program the tool asks something (xdg-settings, gsettings): started with an argument list,
// never through a shell, its output read until it ends or its time runs out.
#pragma once

#include <string>
#include <vector>

namespace prefix_tool {

struct ProgramOutput {
    bool started = false;  // false: no such program, or it could not be started
    bool timedOut = false;  // it was ended, having taken longer than allowed
    int status = -1;  // its exit status; -1 when it did not exit by itself
    std::string out, err;  // what it wrote, each at most 64 KiB
    bool succeeded() const { return started && !timedOut && status == 0; }
};

ProgramOutput outputOf(const std::vector<std::string>& arguments, int timeoutMillis = 10000);

}  // namespace prefix_tool
