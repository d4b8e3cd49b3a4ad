// A tray icon that records each lParam its callback receives, one decimal line each: what Wine's
// tray delivers for the pointer over an icon, set beside what our stand-in delivers.
#include <cstdio>

#include "record_file.h"

namespace {
constexpr UINT kCallback = WM_APP + 1;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallback) {
        char line[32];
        std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(lParam));
        appendRecord(line);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "TrayLogger";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA("TrayLogger", "Tray logger", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
    if (!window) return 1;
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kCallback;
    icon.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    lstrcpyA(icon.szTip, "Tray logger");
    if (!Shell_NotifyIconA(NIM_ADD, &icon)) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    Shell_NotifyIconA(NIM_DELETE, &icon);
    return 0;
}
