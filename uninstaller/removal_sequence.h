// The removal table: what an installation put on the machine, in the order it is removed.
// The sequence that runs it is below; the dialog's first timer message starts it.
#pragma once

#include "mfc/afxwin.h"

enum class RemovalStepKind { RemoveFile, RemoveRegistryKey, RemoveRegistryValue, ProgressOnly };

struct RemovalStep {
    RemovalStepKind Kind;
    LPCSTR PathFormat;  // RemoveFile: "%s" stands for the Windows directory
    LPCSTR KeyPath;     // registry kinds: a key under HKEY_LOCAL_MACHINE
    LPCSTR EntryName;   // registry kinds: the subkey or value deleted in KeyPath
};

inline constexpr int RemovalStepCount = 5;
extern const RemovalStep RemovalSteps[RemovalStepCount];

// The status line after the sequence: everything is gone, or something is still there. The
// status control is one line of 100 dialog units (about 150 pixels with 8-point MS Sans Serif,
// whose characters average 6 pixels), so the incomplete text is short enough to be read whole.
inline constexpr const char* UninstallCompleteText = "Uninstall successful completed.";
inline constexpr const char* UninstallIncompleteText = "Uninstall incomplete.";

// Runs every step of the table in order, stepping the progress bar after each; TRUE when every
// entry is done.
BOOL RunRemovalSequence(CProgressCtrl& progress);
