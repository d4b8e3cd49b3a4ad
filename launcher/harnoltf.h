// The launcher's one form, never shown: it owns the browser's path, the hot key and the tray
// icon with its menu.
//
// FormCreate reads the browser's open command, keeps its program path, registers Ctrl+F12 and
// adds the tray icon. WMHotKey starts the browser; a press on the icon posts WM_SHOWTRAYMENU to
// the form (WMTrayIcon), which opens PopupMenu1 (WMShowTrayMenu). Close1Click takes everything
// down again and ends the program.
#pragma once

#include "vcl/vcl.h"

constexpr int HOTKEY_ID = 1124;
constexpr UINT WM_TRAYICON = WM_USER + 101;
constexpr UINT WM_SHOWTRAYMENU = WM_USER + 102;

class Tform1 : public TForm {
public:  // made from the form description
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Disable1 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* Close1 = nullptr;
    void FormCreate(TObject* Sender);
    void Disable1Click(TObject* Sender);
    void Close1Click(TObject* Sender);

public:
    // Allocated by FormCreate, freed by Close1Click, which sets it back to null: from then on the
    // handlers that would use it do nothing, for messages that were waiting when the form closed.
    char* BrowserPath = nullptr;
    NOTIFYICONDATAA TrayIconData{};
    bool LaunchEnabled = false;

    explicit Tform1(TComponent* Owner);

protected:
    void Publish(TPublished& Published) override;

private:
    void WMHotKey(TMessage& Message);
    void WMTrayIcon(TMessage& Message);
    void WMShowTrayMenu(TMessage& Message);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_HOTKEY, TMessage, WMHotKey)
        VCL_MESSAGE_HANDLER(WM_TRAYICON, TMessage, WMTrayIcon)
        VCL_MESSAGE_HANDLER(WM_SHOWTRAYMENU, TMessage, WMShowTrayMenu)
    END_MESSAGE_MAP(TForm)
};

static_assert(sizeof(Tform1::LaunchEnabled) == 1, "LaunchEnabled is a one-byte flag");

extern Tform1* form1;
