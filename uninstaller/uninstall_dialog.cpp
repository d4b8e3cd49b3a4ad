#include "uninstall_dialog.h"

#include "removal_sequence.h"

BEGIN_MESSAGE_MAP(UninstallDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr UINT TimerInterval = 100;  // ms between opening and removal
constexpr short ProgressMaximum = 100;
constexpr int ProgressStep = 20;     // five steps fill the bar
constexpr int StatusTextLimit = 50;

// Windows of the NT family restart only for a process that has enabled its shutdown privilege,
// which every process of a workstation's user holds disabled. Windows before NT has no tokens:
// there the calls fail and the restart needs none. A privilege refused here leaves the refusal
// to ExitWindowsEx.
void EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}
}  // namespace

// The icon is the application's for the whole run: it is loaded once here and never released.
UninstallDialog::UninstallDialog(CWnd* pParent)
    : CDialog(IDD_UNINSTALL, pParent), StatusText(""), AppIcon(AfxGetApp()->LoadIcon(IDI_UNINSTALL)) {}

UninstallDialog::~UninstallDialog() = default;

void UninstallDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, ProgressBar);
    DDX_Text(pDX, IDC_STATUS, StatusText);
    DDV_MaxChars(pDX, StatusText, StatusTextLimit);
}

BOOL UninstallDialog::OnInitDialog() {
    CDialog::OnInitDialog();

    SetIcon(AppIcon, TRUE);
    SetIcon(AppIcon, FALSE);

    // The removal waits for the timer so that the dialog is on the screen while it runs.
    SetTimer(UNINSTALL_TIMER_ID, TimerInterval, nullptr);
    ProgressBar.SetStep(ProgressStep);
    ProgressBar.SetRange(0, ProgressMaximum);

    StatusText = "Files is removed...";
    UpdateData(FALSE);
    return TRUE;
}

// Minimised, the dialog draws its icon in the middle of what is left of its client area.
void UninstallDialog::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, AppIcon);
    } else {
        Default();
    }
}

HCURSOR UninstallDialog::OnQueryDragIcon() { return AppIcon; }

void UninstallDialog::OnTimer(UINT_PTR nIDEvent) {
    // Killed first, so that the sequence runs once whichever timer message started it.
    KillTimer(UNINSTALL_TIMER_ID);

    StatusText = RunRemovalSequence(ProgressBar) ? UninstallCompleteText : UninstallIncompleteText;
    UpdateData(FALSE);

    CDialog::OnTimer(nIDEvent);
}

void UninstallDialog::OnOK() {
    // The results are not looked at: a refused restart still closes the dialog.
    EnableShutdownPrivilege();
    ExitWindowsEx(EWX_SHUTDOWN | EWX_REBOOT, 0);
    CDialog::OnOK();
}
