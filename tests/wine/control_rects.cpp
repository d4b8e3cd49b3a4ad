// Records where the controls of another program's window lie: for the top-level window with the
// title given on the command line, "client WIDTH HEIGHT", then "ID LEFT TOP WIDTH HEIGHT" for
// each child in the client area, one line each. Run beside the program; it only reads.
#include <cstdio>

#include "record_file.h"

namespace {
BOOL CALLBACK recordChild(HWND child, LPARAM parentValue) {
    HWND parent = reinterpret_cast<HWND>(parentValue);
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    char line[96];
    std::snprintf(line, sizeof line, "%d %ld %ld %ld %ld", GetDlgCtrlID(child), rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top);
    appendRecord(line);
    return TRUE;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR title, int) {
    HWND window = FindWindowA(nullptr, title);
    if (!window) return 1;
    RECT client;
    GetClientRect(window, &client);
    char line[64];
    std::snprintf(line, sizeof line, "client %ld %ld", client.right, client.bottom);
    appendRecord(line);
    EnumChildWindows(window, recordChild, reinterpret_cast<LPARAM>(window));
    return 0;
}
