// Files, processes and the session's end: kernel32 and ExitWindowsEx.
#pragma once

#include "win32api/process_records.h"
#include "win32api/types.h"

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

inline constexpr UINT MAX_PATH = 260;
inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;
inline constexpr UINT EWX_FORCE = 4;
inline constexpr UINT EWX_POWEROFF = 8;

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

// The length of the directory without its NUL when it fits; otherwise the size the buffer
// needs, NUL included, and the buffer is left as it was. 0 on failure.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
BOOL DeleteFileA(LPCSTR fileName);
// INVALID_FILE_ATTRIBUTES (and the error) when the path is not there.
DWORD GetFileAttributesA(LPCSTR fileName);
// Only the deletion at the next start is offered: a null newFileName with
// MOVEFILE_DELAY_UNTIL_REBOOT. It needs the right to change HKEY_LOCAL_MACHINE (ERROR_ACCESS_DENIED).
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL CloseHandle(HANDLE handle);
[[noreturn]] void ExitProcess(UINT exitCode);
BOOL ExitWindowsEx(UINT flags, DWORD reason);
