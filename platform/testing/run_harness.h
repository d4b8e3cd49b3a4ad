// The run harness: runs a program's real entry in-process on the memory desktop through the
// runtime, as a main would, with the journal on, and tells how the run ended. A test tool: it
// reports a run that left scripted steps unrun to GoogleTest itself.
//
// Its namespace is harness::. It lives above win32 because the runtime does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "host/memory/scripted_user.h"

namespace win32 {
struct ResourceModule;
}

namespace harness {

struct RunResult {
    enum class End {
        Returned,        // the entry returned
        ExitProcess,     // ExitProcess was called
        ScriptExhausted, // the program waited for input with nothing left in the script
        ScriptFailed,    // a step could not be done
        StepsLeft,       // the program ended with scripted steps still waiting
    };
    End end = End::Returned;
    int exitCode = 0;
    std::string message;
    std::size_t stepsLeft = 0;  // steps that never ran
    std::vector<std::string> journal;

    // Ended on its own (returned or ExitProcess) with this code.
    bool endedWith(int code) const { return (end == End::Returned || end == End::ExitProcess) && exitCode == code; }
};

std::string describe(const RunResult& result);

// Whether the program may end while scripted steps still wait. Checks placed in steps must not
// pass by never running, so steps left fail the run (End::StepsLeft, naming the first of them,
// and a failure of the running test) unless the test says that it expects the program to end
// before them.
enum class StepsLeft { Fail, Expected };

// Runs the entry once on this machine and display, with a fresh session. The session is current
// inside the entry and inside every scripted step, so a step may look at
// win32::session().journal(). Steps left at the end are dropped either way.
RunResult runProgram(host::Machine& machine, host::MemoryDisplay& display, const std::function<int()>& entry,
                     const win32::ResourceModule* resources = nullptr, StepsLeft stepsLeft = StepsLeft::Fail);

class MemoryDesktop {
public:
    host::MemoryMachine machine;
    host::MemoryDisplay display;
    host::ScriptedUser user{display};

    // Runs the entry once on this desktop (see runProgram).
    RunResult run(const std::function<int()>& entry, const win32::ResourceModule* resources = nullptr,
                  StepsLeft stepsLeft = StepsLeft::Fail) {
        return runProgram(machine, display, entry, resources, stepsLeft);
    }
};

}  // namespace harness
