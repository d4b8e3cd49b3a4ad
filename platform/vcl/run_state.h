// The class library's state for one run (classlib::runState), so every run starts
// fresh: the application object, the program's form variables, the forms' windows, the menus'
// command numbers and the buffers StrAlloc gave.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "classlib/run.h"

class TApplication;
class TCustomForm;

namespace vcl {

// The run's live StrAlloc buffers, freed with the run's state (on Windows, by the process's end).
struct StrAllocations {
    std::set<char*> live;
    StrAllocations() = default;
    StrAllocations(const StrAllocations&) = delete;
    StrAllocations& operator=(const StrAllocations&) = delete;
    ~StrAllocations() {
        for (char* p : live) delete[] p;
    }
};

// The menus' command numbers and the window their WM_COMMAND goes to.
struct MenuCommands {
    unsigned nextCommand = 1;
    HWND commandWindow = nullptr;
};

struct RunState : classlib::RunStateBase {
    // Declared first, so they go last: the forms may still free buffers and menus as they go.
    StrAllocations strings;
    MenuCommands menus;
    std::unique_ptr<TApplication> application;
    // Resets the program's variables that CreateForm filled (form1 = nullptr).
    std::vector<std::function<void()>> variableResets;
    std::map<HWND, TCustomForm*> formsByWindow;
    std::set<std::string> registeredClasses;  // lower-case window class names

    RunState();
    // Runs with the run's end, when no platform call may be made any more (on Windows never:
    // the process ends with the run).
    ~RunState() override;
};

RunState& run();

}  // namespace vcl
