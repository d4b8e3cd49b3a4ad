// CWnd: a C++ object attached to a window. Attaching subclasses the window, so every message
// goes through the object's message map first; what the map does not handle goes on to the
// window procedure the window had before (Default, DefWindowProc).
#pragma once

#include "mfc/cstring.h"
#include "mfc/message_map.h"

class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // The object attached to a window, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Binds the object to a window and routes the window's messages through the message map.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // Runs the data exchange: FALSE loads the controls from the members, TRUE saves and
    // validates. FALSE when a validation failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT lpRect) const;
    BOOL DestroyWindow();

    // The window procedure of an attached window: the message map, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default handling of the message being handled now.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    // The last message a window gets: the object lets go of it, and the application forgets its
    // main window when this was it.
    afx_msg void OnNcDestroy();

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);

    WNDPROC m_pfnSuper = nullptr;  // the window's procedure before it was attached
    MSG m_current{};               // the message being handled, for Default
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
