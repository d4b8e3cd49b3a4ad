// The "browser" of the Wine tests, built for Windows: appends its command line, one line, to the
// file the HARNOLT_RECORD environment variable names (a Windows path).
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("HARNOLT_RECORD", path, sizeof path);
    if (length == 0 || length >= sizeof path) return 2;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line, lstrlenA(line), &written, nullptr) && WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
