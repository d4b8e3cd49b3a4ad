/*
 * Sits behind a tray icon and starts one program, found through the registry's http open command,
 * at a hot key. Two fields carry the state between handlers: BrowserPath is non-null from set-up
 * until closing, and LaunchEnabled is the switch the menu flips. FormCreate has to finish before
 * the other handlers have anything to act on, and Close1Click undoes its steps.
 */
#include "harnoltf.h"

#include <cstring>
#include <memory>

#include <windowsx.h>

#include "browser_path.h"

Tform1* form1 = nullptr;

Tform1::Tform1(TComponent* Owner) : TForm(Owner) {}

void Tform1::Publish(TPublished& Published) {
    Published.Field("PopupMenu1", PopupMenu1);
    Published.Field("Disable1", Disable1);
    Published.Field("N1", N1);
    Published.Field("Close1", Close1);
    Published.Method("FormCreate", this, &Tform1::FormCreate);
    Published.Method("Disable1Click", this, &Tform1::Disable1Click);
    Published.Method("Close1Click", this, &Tform1::Close1Click);
}

void Tform1::FormCreate(TObject*) {
    // An error of the read leaves FormCreate; the key is closed on the way out all the same.
    auto Registry = std::make_unique<TRegistry>(KEY_READ);
    Registry->RootKey = HKEY_CLASSES_ROOT;
    if (!Registry->OpenKey("\\http\\shell\\open\\command", false)) {
        ShowMessage("Open Regsitry Error");
        // ExitProcess does not unwind this function, so the key object is released by hand first.
        Registry.reset();
        ExitProcess(0);
    }
    // A value that is not text raises here, before the buffer, the hot key or the icon exists, so
    // none of them needs undoing.
    const AnsiString Command = Registry->ReadString("");
    Registry.reset();

    BrowserPath = StrAlloc(BrowserPathSize);
    ExtractBrowserPath(Command.c_str(), BrowserPath);

    RegisterHotKey(Handle, HOTKEY_ID, MOD_CONTROL, VK_F12);

    TrayIconData.cbSize = sizeof(NOTIFYICONDATAA);
    TrayIconData.hWnd = Handle;
    TrayIconData.uID = 1;
    TrayIconData.uCallbackMessage = WM_TRAYICON;
    TrayIconData.hIcon = LoadIconA(HInstance, "MAINICON");
    std::strncpy(TrayIconData.szTip, "Harnolt", sizeof TrayIconData.szTip);  // NUL-padded to the end
    TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_ADD, &TrayIconData);

    LaunchEnabled = true;
}

void Tform1::WMHotKey(TMessage& Message) {
    if (Message.WParam != static_cast<WPARAM>(HOTKEY_ID)) return;
    if (!LaunchEnabled || !BrowserPath) return;

    STARTUPINFOA StartupInfo{};
    StartupInfo.cb = sizeof StartupInfo;
    PROCESS_INFORMATION ProcessInfo{};
    SECURITY_ATTRIBUTES* ProcessAttributes = new SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    SECURITY_ATTRIBUTES* ThreadAttributes = new SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    // The parameter is a pointer to writable characters, so an array is passed instead of a
    // literal.
    char EmptyCommandLine[] = "";

    if (CreateProcessA(BrowserPath, EmptyCommandLine, ProcessAttributes, ThreadAttributes, FALSE, 0, nullptr,
                       nullptr, &StartupInfo, &ProcessInfo)) {
        // The launcher does not wait for the browser. Closing the handles leaves it running and
        // keeps repeated presses from piling up handles.
        CloseHandle(ProcessInfo.hProcess);
        CloseHandle(ProcessInfo.hThread);
    } else {
        MessageDlg("Error in looking for Browse file", mtError, TMsgDlgButtons() << mbOK, 0);
    }

    delete ThreadAttributes;
    delete ProcessAttributes;
}

void Tform1::WMTrayIcon(TMessage& Message) {
    if (Message.LParam != WM_LBUTTONDOWN && Message.LParam != WM_RBUTTONDOWN) return;
    // Should the position be unreadable, the menu opens at the screen's corner rather than at
    // whatever the stack held.
    POINT Pointer{};
    GetCursorPos(&Pointer);
    // Each coordinate travels as 16 bits. An x of -5, on a screen left of the main one, is packed
    // as 0xFFFB, and GET_X_LPARAM widens it back to -5.
    const LPARAM Packed = MAKELPARAM(static_cast<WORD>(Pointer.x), static_cast<WORD>(Pointer.y));
    PostMessageA(Handle, WM_SHOWTRAYMENU, 0, Packed);
}

void Tform1::WMShowTrayMenu(TMessage& Message) {
    if (!BrowserPath) return;  // closed while the message waited
    // Without the foreground, a tray menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(Handle);
    PopupMenu1->Popup(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
}

void Tform1::Disable1Click(TObject*) {
    if (LaunchEnabled) {
        // The caption names what the next click will do, not the present state.
        Disable1->Caption = "&Enable";
        LaunchEnabled = false;
    } else {
        Disable1->Caption = "&Disable";
        LaunchEnabled = true;
    }
}

void Tform1::Close1Click(TObject*) {
    if (!BrowserPath) return;  // a second "&Close" from a menu that opened before the first
    TrayIconData.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &TrayIconData);
    UnregisterHotKey(Handle, HOTKEY_ID);
    StrDispose(BrowserPath);
    BrowserPath = nullptr;
    Close();
}
