// Journal lines of the exchange, one per text moved: DDX_Text(FALSE, 1004, "text").
#include "mfc/data_exchange.h"

#include "mfc/wnd.h"
#include "classlib/run.h"

// The exchange's start, a window's call: here with the exchange it runs.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    classlib::journalLine(bSaveAndValidate ? "CWnd::UpdateData(TRUE)" : "CWnd::UpdateData(FALSE)");
    // The exchange object lives for one pass, so its failure flag starts clear on each call.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = nIDC;
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // A missing control fails loading as well as saving.
    if (!control) Fail();
    return control;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control) {
    // SubclassWindow refuses an object that already has a window, so without this test a second
    // exchange would fail.
    if (pDX->m_bFailed || control.m_hWnd) return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (hWnd && !control.SubclassWindow(hWnd)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed) return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!hWnd) return;
    if (pDX->m_bSaveAndValidate) {
        // The length leaves out the terminator: "12345" gives 5, and the copy is allowed 6
        // characters.
        const int length = ::GetWindowTextLengthA(hWnd);
        ::GetWindowTextA(hWnd, value.GetBuffer(length), length + 1);
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextA(hWnd, value);
    }
    classlib::journalCall("DDX_Text", classlib::Raw{pDX->m_bSaveAndValidate ? "TRUE" : "FALSE"}, nIDC,
                                    value.GetString());
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    // The limit is inclusive: with nChars 5, "12345" passes and "123456" fails, though DDX_Text
    // has by then stored it in the member.
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate) return;
    if (value.GetLength() > nChars) pDX->Fail();
}
