// The system's window classes (system_classes.cpp).
#pragma once

namespace win32 {

// Registers the classes every program has from its start: "button", "static" and the dialog
// class. The runtime does so when a run starts, as the system does for every process.
void registerSystemClasses();

// Registers the common control classes (the progress bar), which InitCommonControls(Ex) asks for.
void registerCommonControlClasses();

}  // namespace win32
