#include "runtime/runtime.h"

#include "win32/frame.h"
#include "win32/menus/menu_table.h"
#include "win32/system_classes.h"

namespace runtime {

Run::Run(host::Machine& machine, host::Display& display, const win32::ResourceModule* resources,
         win32::Journaling journaling)
    : session_(machine, display, resources, journaling) {
    {
        win32::SessionScope scope(session_);
        win32::registerSystemClasses();
    }
    display.setLabelSource([this](host::WindowId id) {
        win32::SessionScope scope(session_);
        return win32::labelsOf(HWND(id));
    });
    display.setMenuSource([this](host::WindowId id) {
        win32::SessionScope scope(session_);
        return win32::openMenuModel(HWND(id));
    });
}

// The sources go before the session they answer from.
Run::~Run() {
    session_.display().setLabelSource({});
    session_.display().setMenuSource({});
}

Exit Run::enter(const Entry& entry) {
    win32::SessionScope scope(session_);
    try {
        return Exit{Exit::How::Returned, entry()};
    } catch (const win32::ProcessExit& exit) {
        // Codes above INT_MAX come out negative.
        return Exit{Exit::How::ExitProcess, static_cast<int>(exit.code)};
    }
}

int runProgram(host::Machine& machine, host::Display& display, const Entry& entry,
               const win32::ResourceModule* resources) {
    Run run(machine, display, resources);
    return run.enter(entry).code;
}

}  // namespace runtime
