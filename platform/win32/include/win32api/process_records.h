// The records a program fills in to start a process (CreateProcessA), with their native 32-bit
// sizes; tests read them back through kernel_handles.h.
#pragma once

#include "win32api/types.h"

// The 32-bit records, with their native sizes.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    win32::NullPointerField lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 12);

struct STARTUPINFOA {
    DWORD cb;
    win32::NullPointerField lpReserved;
    win32::NullPointerField lpDesktop;
    win32::NullPointerField lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    win32::NullPointerField lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
static_assert(sizeof(STARTUPINFOA) == 68);
