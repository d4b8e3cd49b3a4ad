// The uninstall dialog: a progress bar, a status line and the "restart" button. Its timer runs
// the removal sequence (removal_sequence.h) once, 100 ms after the dialog opens.
#pragma once

#include "mfc/afxwin.h"
#include "resource.h"

class UninstallDialog : public CDialog {
public:
    explicit UninstallDialog(CWnd* pParent = nullptr);
    ~UninstallDialog() override;

    CProgressCtrl ProgressBar;
    CString StatusText;
    HICON AppIcon;

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The restart button (also Enter, and Space on the button).
    void OnOK() override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    // The removal sequence.
    afx_msg void OnTimer(UINT_PTR nIDEvent);
};
