// CDialog: a dialog made from a template resource. DoModal creates it with the dialog manager
// and runs it until EndDialog; the object is attached on WM_INITDIALOG, so from then on its
// message map sees the dialog's messages first and the dialog manager's handling is the default.
#pragma once

#include "mfc/wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // The end code passed to EndDialog, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Called on WM_INITDIALOG: loads the controls from the members (UpdateData(FALSE)). TRUE
    // lets the dialog manager give the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    void EndDialog(int nResult);

protected:
    // The IDOK command: saves and validates the members, then ends the dialog with IDOK.
    virtual void OnOK();
    // The IDCANCEL command (Esc, the close box): ends the dialog with IDCANCEL.
    virtual void OnCancel();

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void CenterIfUnplaced();
};
