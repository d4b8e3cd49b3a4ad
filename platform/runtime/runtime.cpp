#include "runtime/runtime.h"

#include "win32/frame.h"

namespace runtime {

Run::Run(host::Machine& machine, host::Display& display, const win32::ResourceModule* resources,
         win32::Journaling journaling)
    : session_(machine, display, resources, journaling) {}

Exit Run::enter(const Entry& entry) {
    win32::SessionScope scope(session_);
    try {
        return Exit{Exit::How::Returned, entry()};
    } catch (const win32::ProcessExit& exit) {
        return Exit{Exit::How::ExitProcess, static_cast<int>(exit.code)};
    }
}

int runProgram(host::Machine& machine, host::Display& display, const Entry& entry,
               const win32::ResourceModule* resources) {
    Run run(machine, display, resources);
    // A tray host that reads the program's menu asks the window system what it shows.
    display.setLabelSource([](host::WindowId id) { return win32::labelsOf(HWND(id)); });
    const int code = run.enter(entry).code;
    display.setLabelSource({});
    return code;
}

}  // namespace runtime
