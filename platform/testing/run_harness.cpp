/*
 * Runs an entry through the runtime with the journal on and folds every expected ending into one
 * RunResult. The ending comes first from the runtime or from a script exception, then the journal
 * is taken, and last the display is asked for steps that never ran. Leftover steps can turn a
 * normal ending into a failure of the running test.
 */
#include "testing/run_harness.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"

namespace harness {

// An example: "ended with scripted steps left with exit code 4: 2 step(s) never ran, ...".
std::string describe(const RunResult& r) {
    const char* how = "returned";
    switch (r.end) {
        case RunResult::End::Returned: how = "returned"; break;
        case RunResult::End::ExitProcess: how = "called ExitProcess"; break;
        case RunResult::End::ScriptExhausted: how = "ran out of script"; break;
        case RunResult::End::ScriptFailed: how = "failed a script step"; break;
        case RunResult::End::StepsLeft: how = "ended with scripted steps left"; break;
    }
    return std::string(how) + " with exit code " + std::to_string(r.exitCode) +
           (r.message.empty() ? "" : ": " + r.message);
}

namespace {
// The run as the runtime saw it, or how the script stopped it.
void enter(runtime::Run& run, const std::function<int()>& entry, RunResult& result) {
    try {
        runtime::Exit exit = run.enter(entry);
        result.end = exit.how == runtime::Exit::How::ExitProcess ? RunResult::End::ExitProcess : RunResult::End::Returned;
        result.exitCode = exit.code;
    } catch (const host::ScriptExhausted& e) {
        result.end = RunResult::End::ScriptExhausted;
        // The script stopped the program, so it has no exit code of its own.
        result.exitCode = -1;
        result.message = e.what();
    } catch (const host::ScriptFailure& e) {
        result.end = RunResult::End::ScriptFailed;
        result.exitCode = -1;
        result.message = e.what();
    }
}
}  // namespace

RunResult runProgram(host::Machine& machine, host::MemoryDisplay& display, const std::function<int()>& entry,
                     const win32::ResourceModule* resources, StepsLeft stepsLeft) {
    RunResult result;
    {
        runtime::Run run(machine, display, resources, win32::Journaling::On);
        enter(run, entry, result);
        // Taken before the block ends, because the session and its journal are destroyed with the
        // Run.
        result.journal = run.session().journal().lines();
    }
    result.stepsLeft = display.stepsLeft();
    const bool endedOnItsOwn = result.end == RunResult::End::Returned || result.end == RunResult::End::ExitProcess;
    // A run that the script stopped keeps its own ending and message, even with steps left over.
    if (endedOnItsOwn && result.stepsLeft != 0 && stepsLeft == StepsLeft::Fail) {
        result.end = RunResult::End::StepsLeft;
        // With two steps taken, the first one left is step 3. nextStep() has a step to give here,
        // since stepsLeft is not zero.
        result.message = std::to_string(result.stepsLeft) + " step(s) never ran, the first (step " +
                         std::to_string(display.stepsTaken() + 1) + "): " + display.nextStep()->description;
        // Whether or not the test looks at the result: its checks in those steps never ran.
        ADD_FAILURE() << "the program " << describe(result);
    }
    // Comes after the count and the message, which both read the script. Without it the next run
    // on this display would meet these steps.
    display.dropScript();
    return result;
}

}  // namespace harness
