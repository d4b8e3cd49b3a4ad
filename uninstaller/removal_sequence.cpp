// The removal sequence: the dialog's first timer message removes the installed footprint, entry
// by entry, stepping the progress bar after each, and ends with the status line.
//
// Every entry runs whatever became of the ones before. An entry counts as done when its item is
// gone afterwards, whether this run removed it or it was never there, or when a file that a
// running program holds is arranged to go at the next start of Windows (the uninstaller's own
// file always is held: it runs); the status line says whether all of them are done.
//
// On a 64-bit Windows a registry entry is done when it is gone from both views of the registry:
// the program's own, where a setup program of its own bitness wrote it, and the other, where a
// .reg file imported by the other bitness's reg.exe puts it (double-clicking one on a 64-bit
// Windows imports it into the 64-bit view).
#include "removal_sequence.h"

const RemovalStep RemovalSteps[RemovalStepCount] = {
    {RemovalStepKind::RemoveFile, "%s\\harnolt.exe", nullptr, nullptr},
    {RemovalStepKind::RemoveFile, "%s\\harnuninst.exe", nullptr, nullptr},
    {RemovalStepKind::RemoveRegistryKey, nullptr, "SoftWare\\MicroSoft\\Windows\\CurrentVersion\\Uninstall", "Harnolt"},
    {RemovalStepKind::RemoveRegistryValue, nullptr, "SoftWare\\MicroSoft\\Windows\\CurrentVersion\\Run", "Harnolt"},
    {RemovalStepKind::ProgressOnly, nullptr, nullptr, nullptr},
};

namespace {

constexpr UINT WindowsDirectorySize = 30;

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
using RegDeleteKeyExFunction = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

// The views of the registry the entries may lie in: the program's own (access 0), and on a
// 64-bit Windows the other one.
struct RegistryViews {
    REGSAM other = 0;                              // 0: one view only
    RegDeleteKeyExFunction deleteKeyEx = nullptr;  // what deletes a key in the other view
};

// A function that not every Windows has, looked up in a module every program has loaded, so
// that the program still starts where it is missing. Null then.
template <class Function>
Function SystemFunction(LPCSTR module, LPCSTR name) {
    HMODULE handle = GetModuleHandleA(module);
    if (!handle) return nullptr;
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// A 64-bit build runs on a 64-bit Windows only; a 32-bit one asks whether it runs under WOW64
// (IsWow64Process, from Windows XP SP2 on: before it, no Windows was a 64-bit one).
RegistryViews ReadRegistryViews() {
    RegistryViews views;
#ifdef _WIN64
    views.other = KEY_WOW64_32KEY;
#else
    IsWow64ProcessFunction isWow64Process = SystemFunction<IsWow64ProcessFunction>("kernel32.dll", "IsWow64Process");
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64) || !wow64) return views;
    views.other = KEY_WOW64_64KEY;
#endif
    views.deleteKeyEx = SystemFunction<RegDeleteKeyExFunction>("advapi32.dll", "RegDeleteKeyExA");
    return views;
}

// Errors that mean the item was not there to begin with.
bool IsAbsent(LONG error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The Windows directory, whole. It is asked for with a buffer of WindowsDirectorySize first;
// when it is longer, once more with the size it reported. FALSE when it cannot be had whole.
BOOL ReadWindowsDirectory(CString& directory) {
    CHAR buffer[WindowsDirectorySize];
    UINT length = GetWindowsDirectoryA(buffer, WindowsDirectorySize);
    if (length == 0) return FALSE;
    if (length < WindowsDirectorySize) {
        directory = buffer;
        return TRUE;
    }
    // Too long: `length` is the size it needs, NUL included.
    const UINT needed = length;
    length = GetWindowsDirectoryA(directory.GetBuffer(static_cast<int>(needed)), needed);
    if (length == 0 || length >= needed) {
        // It changed in between, or vanished: no cut path is ever used.
        directory.ReleaseBuffer(0);
        return FALSE;
    }
    directory.ReleaseBuffer(static_cast<int>(length));
    return TRUE;
}

// Refusals that a running program's hold on the file explains: Windows deletes neither a
// program that runs (ERROR_ACCESS_DENIED) nor a file opened without leave to delete it.
bool MayBeHeld(LONG error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// A file the system refused to delete: one held by a running program is given to the next start
// of Windows, which the dialog offers. A read-only file or a folder is refused for what it is,
// then as now, and stays.
BOOL RemoveAtRestart(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsAbsent(static_cast<LONG>(GetLastError()));
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
    return MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? TRUE : FALSE;
}

BOOL RemoveFile(const RemovalStep& step, const CString* windowsDirectory) {
    if (!windowsDirectory) return FALSE;
    CString path;
    path.Format(step.PathFormat, *windowsDirectory);
    if (DeleteFileA(path)) return TRUE;
    const LONG error = static_cast<LONG>(GetLastError());
    if (IsAbsent(error)) return TRUE;
    return MayBeHeld(error) ? RemoveAtRestart(path) : FALSE;
}

// Whether the step's subkey or value is still there in the view, looked at with read access
// only. A key that cannot be read either may still hold it.
BOOL RegistryEntryThere(const RemovalStep& step, REGSAM view) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, step.KeyPath, 0, KEY_READ | view, &key);
    if (error != ERROR_SUCCESS) return !IsAbsent(error);
    if (step.Kind == RemovalStepKind::RemoveRegistryKey) {
        HKEY entry = nullptr;
        error = RegOpenKeyExA(key, step.EntryName, 0, KEY_READ | view, &entry);
        if (error == ERROR_SUCCESS) RegCloseKey(entry);
    } else {
        error = RegQueryValueExA(key, step.EntryName, nullptr, nullptr, nullptr, nullptr);
    }
    RegCloseKey(key);
    return !IsAbsent(error);
}

// Opens the step's key in the view, deletes its subkey or value, closes it. A key that is not
// there holds nothing to remove. When the user may not change the key (a machine-wide key for a
// standard user), an entry that is gone all the same counts as removed; one that cannot be
// opened otherwise keeps its entry, and there is no handle to delete in or to close. A subkey
// in the other view needs RegDeleteKeyExA: without it, it stays.
BOOL RemoveRegistryEntryIn(const RemovalStep& step, REGSAM view, const RegistryViews& views) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, step.KeyPath, 0, KEY_ALL_ACCESS | view, &key);
    if (error == ERROR_ACCESS_DENIED) return !RegistryEntryThere(step, view);
    if (error != ERROR_SUCCESS) return IsAbsent(error);
    if (step.Kind == RemovalStepKind::RemoveRegistryValue) error = RegDeleteValueA(key, step.EntryName);
    else if (!view) error = RegDeleteKeyA(key, step.EntryName);
    else if (views.deleteKeyEx) error = views.deleteKeyEx(key, step.EntryName, view, 0);
    else error = RegistryEntryThere(step, view) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    RegCloseKey(key);
    return error == ERROR_SUCCESS || IsAbsent(error);
}

// Both views are tried whatever became of the first.
BOOL RemoveRegistryEntry(const RemovalStep& step, const RegistryViews& views) {
    const BOOL own = RemoveRegistryEntryIn(step, 0, views);
    const BOOL other = views.other ? RemoveRegistryEntryIn(step, views.other, views) : TRUE;
    return own && other;
}

BOOL RunStep(const RemovalStep& step, const CString* windowsDirectory, const RegistryViews& views) {
    switch (step.Kind) {
        case RemovalStepKind::RemoveFile: return RemoveFile(step, windowsDirectory);
        case RemovalStepKind::RemoveRegistryKey:
        case RemovalStepKind::RemoveRegistryValue: return RemoveRegistryEntry(step, views);
        case RemovalStepKind::ProgressOnly: return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL RunRemovalSequence(CProgressCtrl& progress) {
    CString windowsDirectory;
    const BOOL haveDirectory = ReadWindowsDirectory(windowsDirectory);
    const RegistryViews views = ReadRegistryViews();

    BOOL allRemoved = TRUE;
    for (const RemovalStep& step : RemovalSteps) {
        if (!RunStep(step, haveDirectory ? &windowsDirectory : nullptr, views)) allRemoved = FALSE;
        progress.StepIt();
    }
    return allRemoved;
}
