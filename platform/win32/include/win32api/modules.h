// The system's modules as a program looks functions up in them at run time (kernel32): the
// functions that not every Windows has, which a program that still starts on older ones finds
// with GetProcAddress instead of importing.
#pragma once

#include "win32api/types.h"

using FARPROC = INT_PTR (*)();
using PBOOL = BOOL*;

// NULL: the program's own module. Of the system's, kernel32.dll and advapi32.dll are loaded in
// every program (the names without regard to case, ".dll" optional); another is
// ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// kernel32's IsWow64Process and advapi32's RegDeleteKeyExA, where the machine's Windows has them
// (host::WindowsKind); anything else is ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Whether the process (GetCurrentProcess) is a 32-bit one on a 64-bit Windows. Looked up at run
// time: Windows before XP SP2 lacks it.
BOOL IsWow64Process(HANDLE process, PBOOL wow64Process);
