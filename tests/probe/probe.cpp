// The differential probe: plain Win32 calls, the ones the programs make and their error results,
// each answer printed as one line "name = value" to the file named on the command line. Built
// twice, for our stand-in (run on the memory desktop) and for Windows (run under Wine), so that
// probe_wine_test can hold the two answers side by side. It prints nothing that differs from run
// to run (no handle values, no times): only results, error codes and what a window received.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* out = nullptr;

void print(const char* name, const std::string& value) { std::fprintf(out, "%s = %s\n", name, value.c_str()); }
void print(const char* name, long long value) { print(name, std::to_string(value)); }
// A result with the error that came with it: "0 error 2", or "1" when it succeeded.
void printWithError(const char* name, long long value, bool failed) {
    print(name, failed ? std::to_string(value) + " error " + std::to_string(GetLastError()) : std::to_string(value));
}

// ---- the registry (HKEY_CURRENT_USER, which every user may write) ----

constexpr const char* kProbeKey = "Software\\HarnoltProbe";

void probeRegistry() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    print("RegCreateKeyExA.new", RegCreateKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, &disposition));
    print("RegCreateKeyExA.new.disposition", disposition);
    HKEY again = nullptr;
    print("RegCreateKeyExA.existing", RegCreateKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                      nullptr, &again, &disposition));
    print("RegCreateKeyExA.existing.disposition", disposition);
    RegCloseKey(again);

    const char text[] = "C:\\Windows\\harnolt.exe";
    print("RegSetValueExA.sz", RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
    DWORD type = 0, size = 0;
    print("RegQueryValueExA.size-only", RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size));
    print("RegQueryValueExA.size-only.type-size", std::to_string(type) + " " + std::to_string(size));
    char small[4];
    size = sizeof small;
    print("RegQueryValueExA.small-buffer", RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &size));
    print("RegQueryValueExA.small-buffer.size", size);
    char whole[64] = {};
    size = sizeof whole;
    print("RegQueryValueExA.whole", RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(whole), &size));
    print("RegQueryValueExA.whole.data", std::string(whole) + " " + std::to_string(size));
    size = sizeof whole;
    print("RegQueryValueExA.missing", RegQueryValueExA(key, "Missing", nullptr, &type, reinterpret_cast<BYTE*>(whole), &size));
    print("RegDeleteValueA.present", RegDeleteValueA(key, "Text"));
    print("RegDeleteValueA.missing", RegDeleteValueA(key, "Text"));

    HKEY child = nullptr;
    RegCreateKeyExA(key, "Child\\Grandchild", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
    RegCloseKey(child);
    print("RegDeleteKeyA.with-subkeys", RegDeleteKeyA(key, "Child"));
    print("RegDeleteKeyA.missing", RegDeleteKeyA(key, "Missing"));
    print("RegOpenKeyExA.missing", RegOpenKeyExA(key, "Missing", 0, KEY_READ, &child));

    // A key opened only to read may still delete its subkeys: the right needed is the subkey's.
    HKEY reading = nullptr;
    print("RegOpenKeyExA.read", RegOpenKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, KEY_READ, &reading));
    print("RegSetValueExA.read-only-handle",
          RegSetValueExA(reading, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
    print("RegDeleteKeyA.grandchild-through-read-handle", RegDeleteKeyA(reading, "Child\\Grandchild"));
    print("RegDeleteKeyA.child-through-read-handle", RegDeleteKeyA(reading, "Child"));
    RegCloseKey(reading);

    const DWORD number = 42;
    print("RegSetValueExA.dword", RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4));
    DWORD read = 0;
    size = sizeof read;
    print("RegQueryValueExA.dword", RegQueryValueExA(key, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size));
    print("RegQueryValueExA.dword.value", std::to_string(type) + " " + std::to_string(size) + " " + std::to_string(read));
    RegDeleteValueA(key, "Number");
    HKEY machineSoftware = nullptr;
    print("RegOpenKeyExA.machine-software", RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &machineSoftware));
    RegCloseKey(machineSoftware);
    print("RegCloseKey.open", RegCloseKey(key));
    print("RegCloseKey.closed", RegCloseKey(key));
    size = sizeof whole;
    print("RegQueryValueExA.closed-key", RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(whole), &size));
    print("RegDeleteKeyA.probe-key", RegDeleteKeyA(HKEY_CURRENT_USER, kProbeKey));
    print("RegOpenKeyExA.deleted", RegOpenKeyExA(HKEY_CURRENT_USER, kProbeKey, 0, KEY_READ, &key));
}

// ---- files and processes ----

void probeFiles() {
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    print("GetWindowsDirectoryA", std::string(windows) + " " + std::to_string(length));
    char tiny[3] = {};
    print("GetWindowsDirectoryA.small-buffer", GetWindowsDirectoryA(tiny, sizeof tiny));

    const std::string folder = windows;
    DWORD attributes = GetFileAttributesA((folder + "\\no-such-file.exe").c_str());
    printWithError("GetFileAttributesA.missing", attributes == INVALID_FILE_ATTRIBUTES ? -1 : long(attributes),
                   attributes == INVALID_FILE_ATTRIBUTES);
    attributes = GetFileAttributesA((folder + "\\no-such-folder\\file.exe").c_str());
    printWithError("GetFileAttributesA.missing-folder", attributes == INVALID_FILE_ATTRIBUTES ? -1 : long(attributes),
                   attributes == INVALID_FILE_ATTRIBUTES);
    attributes = GetFileAttributesA(folder.c_str());
    print("GetFileAttributesA.folder.directory", (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    BOOL ok = DeleteFileA((folder + "\\no-such-file.exe").c_str());
    printWithError("DeleteFileA.missing", ok, !ok);
    ok = DeleteFileA((folder + "\\no-such-folder\\file.exe").c_str());
    printWithError("DeleteFileA.missing-folder", ok, !ok);
    ok = MoveFileExA((folder + "\\no-such-file.exe").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    printWithError("MoveFileExA.delay-missing-file", ok, !ok);
    ok = MoveFileExA((folder + "\\no-such-file.exe").c_str(), nullptr, 0);
    printWithError("MoveFileExA.delete-at-once", ok, !ok);

    // An application name is taken as given: no .exe is added to one without an extension.
    const struct {
        const char* name;
        const char* application;
    } starts[] = {
        {"CreateProcessA.name-without-exe", "C:\\windows\\notepad"},
        {"CreateProcessA.missing", "C:\\windows\\no-such-program.exe"},
        {"CreateProcessA.missing-folder", "C:\\no-such-folder\\program.exe"},
    };
    for (const auto& start : starts) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        char commandLine[] = "program -x";
        ok = CreateProcessA(start.application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process);
        printWithError(start.name, ok, !ok);
        if (ok) CloseHandle(process.hThread), CloseHandle(process.hProcess);
    }
    ok = CloseHandle(nullptr);
    printWithError("CloseHandle.null", ok, !ok);
}

// ---- windows, timers, hot keys, the tray ----

constexpr const char* kProbeClass = "HarnoltProbeWindow";
constexpr UINT kTrayMessage = WM_APP + 1;

LRESULT CALLBACK probeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeProbeWindow(HINSTANCE instance, const char* title) {
    return CreateWindowExA(0, kProbeClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr, instance,
                           nullptr);
}

void probeWindows(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = probeWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kProbeClass;
    print("RegisterClassA.new", RegisterClassA(&windowClass) != 0);
    ATOM atom = RegisterClassA(&windowClass);
    printWithError("RegisterClassA.again", atom != 0, atom == 0);

    HWND missing = CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    printWithError("CreateWindowExA.unknown-class", missing != nullptr, missing == nullptr);
    HWND window = makeProbeWindow(instance, "Probe Title");
    print("CreateWindowExA", window != nullptr);

    const struct {
        const char* name;
        const char* className;
        const char* title;
    } finds[] = {
        {"FindWindowA.exact", kProbeClass, "Probe Title"},
        {"FindWindowA.class-case", "harnoltprobewindow", "Probe Title"},
        {"FindWindowA.title-case", kProbeClass, "PROBE title"},
        {"FindWindowA.title-only", nullptr, "probe title"},
        {"FindWindowA.class-only", "HARNOLTPROBEWINDOW", nullptr},
        {"FindWindowA.title-longer", kProbeClass, "Probe Title "},
        {"FindWindowA.other-class", "Tform1", "Probe Title"},
    };
    for (const auto& find : finds) {
        HWND found = FindWindowA(find.className, find.title);
        print(find.name, found == nullptr ? "none" : found == window ? "the window" : "another");
    }

    RECT client;
    print("GetClientRect", GetClientRect(window, &client) != 0);
    print("GetClientRect.empty", client.right <= 0 || client.bottom <= 0);
    char title[64] = {};
    print("GetWindowTextA", std::to_string(GetWindowTextA(window, title, sizeof title)) + " " + title);
    print("IsWindowVisible.created-hidden", IsWindowVisible(window) != 0);
    print("IsIconic", IsIconic(window) != 0);

    print("SetTimer", SetTimer(window, 7, 1000, nullptr));
    print("KillTimer.set", KillTimer(window, 7) != 0);
    print("KillTimer.unset", KillTimer(window, 7) != 0);

    print("RegisterHotKey", RegisterHotKey(window, 1, MOD_CONTROL, VK_F12) != 0);
    BOOL ok = RegisterHotKey(window, 1, MOD_CONTROL, VK_F12);
    printWithError("RegisterHotKey.same-again", ok != 0, !ok);
    print("UnregisterHotKey", UnregisterHotKey(window, 1) != 0);
    ok = UnregisterHotKey(window, 1);
    printWithError("UnregisterHotKey.again", ok != 0, !ok);

    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    std::strcpy(icon.szTip, "Probe");
    print("LoadIconA.application", icon.hIcon != nullptr);
    print("Shell_NotifyIconA.add", Shell_NotifyIconA(NIM_ADD, &icon) != 0);
    std::strcpy(icon.szTip, "Probe changed");
    print("Shell_NotifyIconA.modify", Shell_NotifyIconA(NIM_MODIFY, &icon) != 0);
    print("Shell_NotifyIconA.delete", Shell_NotifyIconA(NIM_DELETE, &icon) != 0);
    print("Shell_NotifyIconA.delete-again", Shell_NotifyIconA(NIM_DELETE, &icon) != 0);
    print("Shell_NotifyIconA.modify-deleted", Shell_NotifyIconA(NIM_MODIFY, &icon) != 0);

    print("GetSystemMetrics.icon", std::to_string(GetSystemMetrics(SM_CXICON)) + " " + std::to_string(GetSystemMetrics(SM_CYICON)));
    print("GetSystemMetrics.small-icon",
          std::to_string(GetSystemMetrics(SM_CXSMICON)) + " " + std::to_string(GetSystemMetrics(SM_CYSMICON)));

    print("DestroyWindow", DestroyWindow(window) != 0);
    ok = DestroyWindow(window);
    printWithError("DestroyWindow.destroyed", ok != 0, !ok);
    print("IsWindow.destroyed", IsWindow(window) != 0);
    ok = PostMessageA(window, WM_USER, 0, 0);
    printWithError("PostMessageA.destroyed", ok != 0, !ok);
    print("SendMessageA.destroyed", SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    print("GetWindowTextA.destroyed", GetWindowTextA(window, title, sizeof title));
    ok = GetClientRect(window, &client);
    printWithError("GetClientRect.destroyed", ok != 0, !ok);
    print("FindWindowA.destroyed", FindWindowA(kProbeClass, nullptr) != nullptr);
}

// ---- the progress bar ----

void probeProgressBar(HINSTANCE instance) {
    InitCommonControls();
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 120, 20, nullptr, nullptr, instance, nullptr);
    print("CreateWindowExA.progress", bar != nullptr);
    print("PBM_SETRANGE", SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100)));
    print("PBM_SETSTEP", SendMessageA(bar, PBM_SETSTEP, 30, 0));
    std::string positions;
    for (int step = 0; step < 6; ++step) {
        SendMessageA(bar, PBM_STEPIT, 0, 0);
        positions += (step ? " " : "") + std::to_string(SendMessageA(bar, PBM_GETPOS, 0, 0));
    }
    print("PBM_STEPIT.by-30-from-0-to-100", positions);
    SendMessageA(bar, PBM_SETSTEP, 5, 0);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    for (int step = 0; step < 21; ++step) SendMessageA(bar, PBM_STEPIT, 0, 0);
    print("PBM_STEPIT.21-steps-of-5", SendMessageA(bar, PBM_GETPOS, 0, 0));
    print("PBM_SETPOS.past-end.previous", SendMessageA(bar, PBM_SETPOS, 150, 0));
    print("PBM_SETPOS.past-end", SendMessageA(bar, PBM_GETPOS, 0, 0));
    print("PBM_DELTAPOS.below-start.previous", SendMessageA(bar, PBM_DELTAPOS, -500, 0));
    print("PBM_DELTAPOS.below-start", SendMessageA(bar, PBM_GETPOS, 0, 0));
    SendMessageA(bar, PBM_SETSTEP, -30, 0);
    SendMessageA(bar, PBM_SETPOS, 10, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    print("PBM_STEPIT.backwards-past-start", SendMessageA(bar, PBM_GETPOS, 0, 0));
    DestroyWindow(bar);
}

// ---- the pop-up menu, driven by keys the probe posts to it ----

struct MenuRun {
    const char* keys;  // U up, D down, R return, E escape
    UINT flags;
};
MenuRun currentMenuRun;

void CALLBACK pressMenuKeys(HWND owner, UINT, UINT_PTR timer, DWORD) {
    KillTimer(owner, timer);
    HWND menu = FindWindowA("#32768", nullptr);
    for (const char* key = currentMenuRun.keys; *key; ++key) {
        const WPARAM vk = *key == 'U' ? VK_UP : *key == 'D' ? VK_DOWN : *key == 'R' ? VK_RETURN : VK_ESCAPE;
        PostMessageA(menu, WM_KEYDOWN, vk, 0);
        PostMessageA(menu, WM_KEYUP, vk, 0);
    }
}

void probeMenus(HINSTANCE instance) {
    HWND owner = makeProbeWindow(instance, "Menu Owner");
    ShowWindow(owner, SW_SHOW);
    SetForegroundWindow(owner);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "&One");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "&Gray");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 3, "&Three");
    print("GetMenuItemCount", GetMenuItemCount(menu));
    print("GetMenuState.grayed", (GetMenuState(menu, 2, MF_BYCOMMAND) & MF_GRAYED) != 0);
    print("GetMenuState.missing", GetMenuState(menu, 99, MF_BYCOMMAND));
    char text[32] = {};
    print("GetMenuStringA", std::to_string(GetMenuStringA(menu, 1, text, sizeof text, MF_BYCOMMAND)) + " " + text);
    print("ModifyMenuA", ModifyMenuA(menu, 1, MF_BYCOMMAND | MF_STRING, 1, "&First") != 0);
    GetMenuStringA(menu, 1, text, sizeof text, MF_BYCOMMAND);
    print("ModifyMenuA.text", text);
    print("ModifyMenuA.missing", ModifyMenuA(menu, 99, MF_BYCOMMAND | MF_STRING, 99, "x") != 0);
    HMENU scratch = CreatePopupMenu();
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_TYPE | MIIM_STATE;
    item.fType = MFT_STRING;
    item.fState = MFS_GRAYED;
    item.wID = 5;
    char itemText[] = "&Five";
    item.dwTypeData = itemText;
    print("InsertMenuItemA", InsertMenuItemA(scratch, 0, TRUE, &item) != 0);
    print("InsertMenuItemA.state", (GetMenuState(scratch, 5, MF_BYCOMMAND) & MF_GRAYED) != 0);
    GetMenuStringA(scratch, 0, text, sizeof text, MF_BYPOSITION);
    print("InsertMenuItemA.text", text);
    DestroyMenu(scratch);
    print("GetMenuItemCount.destroyed", GetMenuItemCount(scratch));
    const struct {
        const char* name;
        MenuRun run;
    } runs[] = {
        {"TrackPopupMenu.escape", {"E", TPM_RETURNCMD}},
        {"TrackPopupMenu.down-return", {"DR", TPM_RETURNCMD}},
        {"TrackPopupMenu.down-down-return-escape", {"DDRE", TPM_RETURNCMD}},
        {"TrackPopupMenu.down-down-down-return", {"DDDR", TPM_RETURNCMD}},
        {"TrackPopupMenu.up-return", {"UR", TPM_RETURNCMD}},
        {"TrackPopupMenu.up-up-return", {"UUR", TPM_RETURNCMD}},
        {"TrackPopupMenu.no-returncmd.escape", {"E", 0}},
        {"TrackPopupMenu.no-returncmd.down-return", {"DR", 0}},
    };
    for (const auto& run : runs) {
        currentMenuRun = run.run;
        SetTimer(owner, 1, 10, pressMenuKeys);
        const BOOL result = TrackPopupMenu(menu, run.run.flags | TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, 0, owner, nullptr);
        std::string commands;
        MSG msg;
        while (PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            commands += " command " + std::to_string(LOWORD(msg.wParam));
        print(run.name, std::to_string(result) + commands);
    }
    print("DestroyMenu", DestroyMenu(menu) != 0);
    SetLastError(0);  // so that an error left unset reads the same on every run
    BOOL ok = DestroyMenu(menu);
    printWithError("DestroyMenu.destroyed", ok != 0, !ok);
    ok = TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr);
    printWithError("TrackPopupMenu.destroyed-menu", ok, !ok);
    DestroyWindow(owner);
}

// ---- a dialog from a plain template built in memory ----

std::string dialogMessages;
bool sawFirstTimer = false;

const char* dialogMessageName(UINT message) {
    switch (message) {
        case WM_NCCREATE: return "WM_NCCREATE";
        case WM_CREATE: return "WM_CREATE";
        case WM_SETFONT: return "WM_SETFONT";
        case WM_INITDIALOG: return "WM_INITDIALOG";
        case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
        case WM_NCACTIVATE: return "WM_NCACTIVATE";
        case WM_ACTIVATE: return "WM_ACTIVATE";
        case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
        case DM_GETDEFID: return "DM_GETDEFID";
        case WM_TIMER: return "WM_TIMER";
        default: return nullptr;
    }
}

INT_PTR CALLBACK probeDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (sawFirstTimer) return FALSE;
    const char* name = dialogMessageName(message);
    // Each message once where it repeats at once (a dialog asks DM_GETDEFID again and again).
    if (name && dialogMessages.size() < 400 &&
        (dialogMessages.size() < std::strlen(name) ||
         dialogMessages.compare(dialogMessages.size() - std::strlen(name), std::string::npos, name) != 0))
        dialogMessages += std::string(dialogMessages.empty() ? "" : " ") + name;
    switch (message) {
        case WM_INITDIALOG: {
            print("WM_INITDIALOG.lParam", lParam);
            char text[16] = {};
            print("GetDlgItemTextA", std::to_string(GetDlgItemTextA(dialog, IDOK, text, sizeof text)) + " " + text);
            print("SetDlgItemTextA", SetDlgItemTextA(dialog, IDOK, "Fine") != 0);
            print("GetDlgItemTextA.after-set", std::to_string(GetDlgItemTextA(dialog, IDOK, text, sizeof text)) + " " + text);
            print("GetDlgItemTextA.small-buffer", std::to_string(GetDlgItemTextA(dialog, IDOK, text, 3)) + " " + text);
            BOOL ok = SetDlgItemTextA(dialog, 4321, "x");
            printWithError("SetDlgItemTextA.missing", ok != 0, !ok);
            SetLastError(0);
            const UINT length = GetDlgItemTextA(dialog, 4321, text, sizeof text);
            printWithError("GetDlgItemTextA.missing", length, length == 0);
            print("GetDlgItem.missing", GetDlgItem(dialog, 4321) != nullptr);
            SetTimer(dialog, 1, 10, nullptr);
            return TRUE;
        }
        case WM_TIMER:
            sawFirstTimer = true;
            KillTimer(dialog, 1);
            print("WM_TIMER.foreground-is-dialog", GetForegroundWindow() == dialog);
            print("WM_TIMER.dialog-visible", IsWindowVisible(dialog) != 0);
            EndDialog(dialog, 42);
            return TRUE;
        default:
            return FALSE;
    }
}

// Appends to a template: words, a text as UTF-16 words, and padding to a DWORD.
struct TemplateWriter {
    WORD words[256] = {};
    int at = 0;
    void word(WORD w) { words[at++] = w; }
    void dword(DWORD d) { word(LOWORD(d)), word(HIWORD(d)); }
    void text(const char* t) {
        while (*t) word(WORD(static_cast<unsigned char>(*t++)));
        word(0);
    }
    void alignToDword() {
        if (at % 2) word(0);
    }
};

void probeDialog(HINSTANCE instance) {
    dialogMessages.clear();
    sawFirstTimer = false;
    TemplateWriter t;
    t.dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);  // style
    t.dword(0);                                                               // extended style
    t.word(1);                                                                // one control
    t.word(10), t.word(10), t.word(120), t.word(60);                          // x, y, cx, cy
    t.word(0);                                                                // no menu
    t.word(0);                                                                // the dialog class
    t.text("Probe Dialog");
    t.word(8);
    t.text("MS Sans Serif");
    t.alignToDword();
    t.dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    t.dword(0);
    t.word(35), t.word(35), t.word(50), t.word(14);
    t.word(IDOK);
    t.word(0xFFFF), t.word(0x0080);  // a button
    t.text("OK");
    t.word(0);  // no creation data
    // The words sit in a DWORD-aligned array, as a template must.
    const INT_PTR result = DialogBoxIndirectParamA(instance, reinterpret_cast<LPCDLGTEMPLATEA>(t.words), nullptr,
                                                   probeDialogProc, 1234);
    print("DialogBoxIndirectParamA.plain-template", result);
    print("DialogBoxIndirectParamA.messages", dialogMessages);
    const INT_PTR none = DialogBoxIndirectParamA(instance, nullptr, nullptr, probeDialogProc, 0);
    print("DialogBoxIndirectParamA.null-template", none);
}

// ---- painting, icons, resources ----

void probePainting(HINSTANCE instance) {
    HWND window = makeProbeWindow(instance, "Paint");
    HDC dc = GetDC(window);
    print("GetDC", dc != nullptr);
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    print("DrawIcon", DrawIcon(dc, 0, 0, application) != 0);
    print("ReleaseDC", ReleaseDC(window, dc));
    POINT cursor;
    print("GetCursorPos", GetCursorPos(&cursor) != 0);
    SetLastError(0);
    HICON missing = LoadIconA(instance, "MAINICON");
    printWithError("LoadIconA.missing", missing != nullptr, missing == nullptr);
    SetLastError(0);
    HRSRC resource = FindResourceA(instance, "NOSUCHNAME", RT_RCDATA);
    printWithError("FindResourceA.missing", resource != nullptr, resource == nullptr);
    SetLastError(0);
    const INT_PTR none = DialogBoxParamA(instance, MAKEINTRESOURCEA(4321), nullptr, nullptr, 0);
    printWithError("DialogBoxParamA.missing", none, none == -1);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    print("InitCommonControlsEx", InitCommonControlsEx(&controls) != 0);
    DestroyWindow(window);
}

// ---- a message box, answered by the probe's own timer ----

void CALLBACK answerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND box = FindWindowA("#32770", "Probe Box");
    print("MessageBoxA.found", box != nullptr);
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
}

void probeMessageBox() {
    SetTimer(nullptr, 0, 10, answerBox);
    print("MessageBoxA.cancel", MessageBoxA(nullptr, "Is it there?", "Probe Box", MB_OKCANCEL | MB_ICONQUESTION));
}

// ---- the end of a message loop ----

void probeQuit() {
    PostQuitMessage(7);
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    print("GetMessageA.after-PostQuitMessage", std::to_string(got) + " " + std::to_string(msg.wParam));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    out = commandLine && *commandLine ? std::fopen(commandLine, "w") : stdout;
    if (!out) return 2;
    // Unbuffered, so that a probe that hangs shows how far it came.
    std::setvbuf(out, nullptr, _IONBF, 0);
    probeRegistry();
    probeFiles();
    probeWindows(instance);
    probeProgressBar(instance);
    probeMenus(instance);
    probeDialog(instance);
    probePainting(instance);
    probeMessageBox();
    probeQuit();
    if (out != stdout) std::fclose(out);
    return 0;
}
