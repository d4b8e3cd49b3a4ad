#include "mfc/dialog.h"

#include <windows.h>
#include <commctrl.h>

#include "mfc/win_app.h"
#include "classlib/run.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    // The template may use the common controls (the progress bar), whose classes are only
    // known once registered.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(static_cast<WORD>(m_nIDHelp)), RT_DIALOG);
    if (!found) return -1;
    HGLOBAL loaded = ::LoadResource(instance, found);
    const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEA>(loaded ? ::LockResource(loaded) : nullptr);
    if (!dialogTemplate) return -1;

    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : HWND{};
    INT_PTR result = ::DialogBoxIndirectParamA(instance, dialogTemplate, parent, &CDialog::DialogProc,
                                               reinterpret_cast<LPARAM>(this));
    // Normally let go on WM_NCDESTROY; a dialog manager that failed midway may not have sent it.
    if (m_hWnd) UnsubclassWindow();
    return result;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The dialog manager calls this for the messages our window procedure passed on to it, and
// for WM_INITDIALOG, which is where the object meets its window.
INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || !dialog->SubclassWindow(hWnd)) return TRUE;
    BOOL focusFirst = dialog->OnInitDialog();
    dialog->CenterIfUnplaced();
    return focusFirst;
}

// A dialog without an owner whose template leaves it at 0, 0 and asks for no centring of its
// own is shown in the middle of the screen.
void CDialog::CenterIfUnplaced() {
    if (!m_hWnd || ::GetParent(m_hWnd)) return;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE));
    if (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN | WS_CHILD)) return;
    RECT rect;
    if (!::GetWindowRect(m_hWnd, &rect) || rect.left != 0 || rect.top != 0) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    ::MoveWindow(m_hWnd, x, y, width, height, FALSE);
}
