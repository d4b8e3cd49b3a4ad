// The Wine tests' Windows helpers write their findings, a line at a time, to the file the
// HARNOLT_RECORD environment variable names (a Windows path), which the test reads.
#pragma once
#include <windows.h>

inline bool appendRecord(const char* line) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("HARNOLT_RECORD", path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line, lstrlenA(line), &written, nullptr) && WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}
