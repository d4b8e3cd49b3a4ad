// A process's access token and its privileges, as far as a program enables one (advapi32).
//
// A process has one token. It holds the shutdown privilege when the machine grants it
// (host::Machine::holdsShutdownPrivilege), disabled until the program enables it.
#pragma once

#include "win32api/types.h"

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
using PLUID = LUID*;

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};

// One privilege in place; a program that changes more allocates a longer record.
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES*;
using PHANDLE = HANDLE*;
using PDWORD = DWORD*;

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"

inline constexpr LONG ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr LONG ERROR_NO_SUCH_PRIVILEGE = 1313;

// The pseudo handle of the calling process, valid without being opened or closed.
HANDLE GetCurrentProcess();
// Only the calling process's own token can be opened here.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// systemName NULL: this computer.
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid);
// TRUE when the call was made; GetLastError then says ERROR_NOT_ALL_ASSIGNED if a privilege
// the token does not hold was asked for (and nothing of it changed), otherwise ERROR_SUCCESS.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState,
                           DWORD bufferLength, PTOKEN_PRIVILEGES previousState, PDWORD returnLength);
