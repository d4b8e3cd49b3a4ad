// The class library's state for one run (classlib::runState), so every run starts
// fresh: the application object, the program's form variables, and the forms' windows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

class TApplication;
class TCustomForm;

namespace vcl {

struct RunState {
    std::unique_ptr<TApplication> application;
    // Resets the program's variables that CreateForm filled (form1 = nullptr).
    std::vector<std::function<void()>> variableResets;
    std::map<HWND, TCustomForm*> formsByWindow;
    std::set<std::string> registeredClasses;  // lower-case window class names

    RunState();
    // Runs with the run's end, when no platform call may be made any more (on Windows never:
    // the process ends with the run).
    ~RunState();
};

RunState& run();

}  // namespace vcl
