// The removal table: what an installation put on the machine, in the order it is removed.
// The sequence that runs it is UninstallDialog::OnTimer, in removal_sequence.cpp.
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

// The status line after the sequence: everything is gone, or something is still there. Both
// fit on the one line of the status control (100 dialog units).
inline constexpr const char* UninstallCompleteText = "Uninstall successful completed.";
inline constexpr const char* UninstallIncompleteText = "Uninstall incomplete.";
