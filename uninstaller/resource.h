// Identifiers of the uninstaller's resources and controls, shared by the resource script and
// the code.
#pragma once

#define IDD_UNINSTALL 102
#define IDI_UNINSTALL 128
#define IDC_PROGRESS 1003
#define IDC_STATUS 1004

// The dialog's only timer: it starts the removal 100 ms after the dialog opens.
#define UNINSTALL_TIMER_ID 2
