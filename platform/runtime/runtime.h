// The runtime: what starts a program's run on a machine and a display, and what ends it. Both the
// test harness (testing/run_harness.h) and the programs' main (main/main.cpp: the prefix on disk
// and the X display) use it, so a test runs a program the way a user's desktop does. An entry is
// any function; the programs' WinMain becomes one in main/win_main.h.
//
// The journal stays off in a main; only a harness asks for it (see Run).
#pragma once

#include <functional>

#include "host/display.h"
#include "host/machine.h"
#include "win32/journal.h"
#include "win32/session.h"

namespace win32 {
struct ResourceModule;
}

namespace runtime {

using Entry = std::function<int()>;

// How a run ended on its own.
struct Exit {
    enum class How { Returned, ExitProcess };
    How how = How::Returned;
    int code = 0;
};

// One run of a program: a fresh session (windows, queues, handles, journal) that is current
// while the entry runs. Whoever must look at the session after the entry ended (a harness
// reading the journal) keeps the Run until then; the session goes with it.
//
// For its lifetime the Run is the display's label source: whoever asks what a window shows (the
// scripted user, a tray host reading the menu) is answered by this run's window system, with
// this run's session current while it answers, whichever session is current at the time. (One
// run at a time per display: a run's end leaves the display with no source.)
class Run {
public:
    Run(host::Machine& machine, host::Display& display, const win32::ResourceModule* resources,
        win32::Journaling journaling = win32::Journaling::Off);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs the entry with the session current. ExitProcess ends the run as a return does; any
    // other exception passes through to the caller, the session still intact.
    Exit enter(const Entry& entry);

    win32::Session& session() { return session_; }

private:
    win32::Session session_;
};

// What a main does: one run from start to end, its exit code the process's.
int runProgram(host::Machine& machine, host::Display& display, const Entry& entry,
               const win32::ResourceModule* resources);

}  // namespace runtime
