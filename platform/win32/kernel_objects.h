// The kernel objects a session hands out handles to (processes, threads, access tokens): one
// table, so that CloseHandle closes any of them.
#pragma once

#include <optional>

#include "win32api/types.h"

namespace win32 {

enum class KernelObject { Process, Thread, Token };

// The process's one access token: whether the program enabled the shutdown privilege.
struct ProcessToken {
    bool shutdownEnabled = false;
};
// Whether the session's process has the shutdown privilege enabled now (ExitWindowsEx asks).
bool shutdownPrivilegeEnabled();

// What GetCurrentProcess answers, as on the platform: (HANDLE)-1, never opened or closed.
inline const HANDLE kCurrentProcess(0xFFFFFFFFu);

struct KernelHandle {
    KernelObject object;
    DWORD access;  // the rights it was opened with
};

HANDLE newKernelHandle(KernelObject object, DWORD access = 0);
// What an open handle stands for; nothing for a closed or unknown one.
std::optional<KernelHandle> kernelHandle(HANDLE handle);

}  // namespace win32
