// The process token over the machine's grant of the shutdown privilege.
//
// Journal lines, one per call; the privileges as LUID:attributes in braces:
//   GetCurrentProcess()   OpenProcessToken(process, 0xACCESS)
//   LookupPrivilegeValueA(NULL, "name")
//   AdjustTokenPrivileges(token, disableAll, {19:2}, bufferLength, previousState, returnLength)
#include "win32api/security.h"

#include <strings.h>

#include <optional>
#include <string>

#include "win32api/errors.h"
#include "win32/kernel_objects.h"
#include "win32/session.h"

namespace win32 {
namespace {

// SeShutdownPrivilege's number on the platform.
constexpr DWORD kShutdownLuid = 19;

ProcessToken& token() { return session().processToken(); }

BOOL fail(DWORD error) {
    session().setLastError(error);
    return FALSE;
}

Raw privilegesArg(const TOKEN_PRIVILEGES* privileges) {
    if (!privileges) return Raw{"NULL"};
    std::string text = "{";
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (i) text += ", ";
        text += std::to_string(entry.Luid.LowPart) + ":" + std::to_string(entry.Attributes);
    }
    return Raw{text + "}"};
}

}  // namespace

bool shutdownPrivilegeEnabled() { return token().shutdownEnabled; }

}  // namespace win32

using namespace win32;

HANDLE GetCurrentProcess() {
    session().journal().call("GetCurrentProcess");
    return kCurrentProcess;
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE result) {
    session().journal().call("OpenProcessToken", process, Hex{desiredAccess});
    if (!result) return fail(ERROR_NOACCESS);
    if (process != kCurrentProcess) return fail(ERROR_INVALID_HANDLE);
    *result = newKernelHandle(KernelObject::Token, desiredAccess);
    return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
    session().journal().call("LookupPrivilegeValueA", Quoted{systemName}, Quoted{name});
    if (!name || !luid) return fail(ERROR_NOACCESS);
    // Other computers' privileges are not looked up here; only this one's shutdown privilege is known.
    if (systemName && *systemName) return fail(ERROR_INVALID_PARAMETER);
    if (strcasecmp(name, SE_SHUTDOWN_NAME) != 0) return fail(ERROR_NO_SUCH_PRIVILEGE);
    *luid = LUID{kShutdownLuid, 0};
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE handle, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState,
                           DWORD bufferLength, PTOKEN_PRIVILEGES previousState, PDWORD returnLength) {
    session().journal().call("AdjustTokenPrivileges", handle, disableAllPrivileges, privilegesArg(newState),
                             bufferLength, static_cast<const void*>(previousState),
                             static_cast<const void*>(returnLength));
    const std::optional<KernelHandle> opened = kernelHandle(handle);
    if (!opened || opened->object != KernelObject::Token) return fail(ERROR_INVALID_HANDLE);
    if (!(opened->access & TOKEN_ADJUST_PRIVILEGES)) return fail(ERROR_ACCESS_DENIED);
    if (!disableAllPrivileges && !newState) return fail(ERROR_INVALID_PARAMETER);
    bool allAssigned = true;
    bool enable = false;
    bool changes = false;
    if (disableAllPrivileges) {
        changes = session().machine().holdsShutdownPrivilege();
    } else {
        for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = newState->Privileges[i];
            const bool held = entry.Luid.LowPart == kShutdownLuid && entry.Luid.HighPart == 0 &&
                              session().machine().holdsShutdownPrivilege();
            if (!held) {
                allAssigned = false;
                continue;
            }
            changes = true;
            enable = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    // The earlier state of what changes, for a caller that asks for it; too small a buffer
    // changes nothing.
    if (previousState) {
        const DWORD needed = sizeof(TOKEN_PRIVILEGES);
        if (returnLength) *returnLength = needed;
        if (bufferLength < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
        previousState->PrivilegeCount = changes ? 1 : 0;
        previousState->Privileges[0] = {{kShutdownLuid, 0}, token().shutdownEnabled ? SE_PRIVILEGE_ENABLED : 0};
    }
    if (changes) token().shutdownEnabled = enable;
    session().setLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}
