// Files, processes and the session's end, over the machine.
//
// Journal lines, one per call; texts quoted or NULL, pointers ptr or NULL, numbers in decimal:
//   GetWindowsDirectoryA(ptr, size)
//   DeleteFileA("path")   GetFileAttributesA("path")   MoveFileExA("path", NULL, 4)
//   CreateProcessA("app", "command line", processAttributes, threadAttributes, inheritHandles,
//                  creationFlags, environment, "current directory", startupInfo, processInformation)
//   CloseHandle(handle)   ExitProcess(code)   ExitWindowsEx(flags, reason)
// ExitWindowsEx is refused with ERROR_PRIVILEGE_NOT_HELD, without asking the machine, unless the
// process enabled SE_SHUTDOWN_NAME (win32api/security.h).
// The records CreateProcessA was given stay here, where a test reads them (lastProcessRecords);
// the machine is handed only what a back end acts on (host::ProcessRequest).
#include "win32api/process.h"

#include <cstring>
#include <map>
#include <string>

#include "host/windows_path.h"
#include "win32api/errors.h"
#include "win32/kernel_handles.h"
#include "win32/kernel_objects.h"
#include "win32api/security.h"
#include "win32/session.h"

namespace win32 {
namespace {

KernelHandles& kernel() { return session().kernelHandles(); }

// Turns any object pointer into a const void*, so the journal gets a plain address even for a char
// buffer whose contents are not text yet.
const void* ptr(const void* p) { return p; }

BOOL fail(DWORD error) {
    session().setLastError(error);
    return FALSE;
}

}  // namespace

std::size_t openKernelHandleCount() { return kernel().handles.size(); }

HANDLE newKernelHandle(KernelObject object, DWORD access) {
    HANDLE handle(session().newHandleValue());
    kernel().handles[handle.value] = KernelHandle{object, access};
    return handle;
}

std::optional<KernelHandle> kernelHandle(HANDLE handle) {
    auto found = kernel().handles.find(handle.value);
    if (found == kernel().handles.end()) return std::nullopt;
    return found->second;
}

std::optional<ProcessRecords> lastProcessRecords() { return kernel().lastRecords; }

}  // namespace win32

using namespace win32;

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    session().journal().call("GetWindowsDirectoryA", ptr(buffer), size);
    std::optional<std::string> directory = session().machine().windowsDirectory();
    if (!directory) {
        session().setLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const auto length = static_cast<UINT>(directory->size());
    // Without a buffer, nothing fits: the caller learns the size to allocate.
    if (!buffer || length + 1 > size) return length + 1;
    std::memcpy(buffer, directory->c_str(), length + 1);
    return length;
}

BOOL DeleteFileA(LPCSTR fileName) {
    session().journal().call("DeleteFileA", Quoted{fileName});
    // NULL and "" are answered before the machine is asked, and with different errors.
    if (!fileName) return fail(ERROR_INVALID_PARAMETER);
    if (!*fileName) return fail(ERROR_PATH_NOT_FOUND);
    switch (session().machine().deleteFile(fileName)) {
        case host::FileResult::Deleted: return TRUE;
        case host::FileResult::NotFound: return fail(ERROR_FILE_NOT_FOUND);
        case host::FileResult::PathNotFound: return fail(ERROR_PATH_NOT_FOUND);
        case host::FileResult::AccessDenied: return fail(ERROR_ACCESS_DENIED);
        // A running program's image (or a DLL it loaded): Windows answers access denied.
        case host::FileResult::InUse: return fail(ERROR_ACCESS_DENIED);
        case host::FileResult::Failed: return fail(ERROR_GEN_FAILURE);
    }
    // Reached only for a value outside the cases above.
    return fail(ERROR_INVALID_FUNCTION);
}

namespace {
// Whether the folder a path names its file in is there: a missing file in a missing folder is
// "path not found".
bool folderExists(LPCSTR fileName) {
    auto path = host::parseWindowsPath(fileName);
    if (!path || path->isRoot()) return path.has_value();
    const host::WindowsPath folder = path->parent();
    if (folder.isRoot()) return true;
    auto attributes = session().machine().fileAttributes(folder.text());
    return attributes && attributes->directory;
}
}  // namespace

DWORD GetFileAttributesA(LPCSTR fileName) {
    session().journal().call("GetFileAttributesA", Quoted{fileName});
    if (!fileName || !*fileName) {
        fail(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    auto attributes = session().machine().fileAttributes(fileName);
    if (!attributes) {
        fail(folderExists(fileName) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (attributes->directory) return FILE_ATTRIBUTE_DIRECTORY;
    return attributes->readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    session().journal().call("MoveFileExA", Quoted{existingFileName}, Quoted{newFileName}, flags);
    if (!existingFileName || !*existingFileName) return fail(ERROR_PATH_NOT_FOUND);
    // The name has been checked by now, so a bad name wins over bad flags. Other flag bits are let
    // through as long as the delay bit is set.
    if (newFileName || !(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return fail(ERROR_INVALID_PARAMETER);
    if (!session().machine().deleteFileAtRestart(existingFileName)) return fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
    session().journal().call("CreateProcessA", Quoted{applicationName}, Quoted{commandLine},
                             ptr(processAttributes), ptr(threadAttributes), inheritHandles,
                             creationFlags, ptr(environment), Quoted{currentDirectory},
                             ptr(startupInfo), ptr(processInformation));
    if (!startupInfo || !processInformation || startupInfo->cb != sizeof(STARTUPINFOA))
        return fail(ERROR_INVALID_PARAMETER);
    const bool noName = !applicationName || !*applicationName;
    const bool noCommand = !commandLine || !*commandLine;
    if (!applicationName && !commandLine) return fail(ERROR_INVALID_PARAMETER);
    if (noName && noCommand) return fail(ERROR_PATH_NOT_FOUND);

    host::ProcessRequest request;
    if (applicationName) request.applicationName = applicationName;
    if (commandLine) request.commandLine = commandLine;
    request.inheritHandles = inheritHandles != FALSE;
    request.creationFlags = creationFlags;
    request.hasEnvironment = environment != nullptr;
    if (currentDirectory) request.currentDirectory = currentDirectory;
    ProcessRecords& records = kernel().lastRecords.emplace();
    if (processAttributes) records.processAttributes = *processAttributes;
    if (threadAttributes) records.threadAttributes = *threadAttributes;
    records.startupInfo = *startupInfo;

    host::ProcessStart start = session().machine().startProcess(request);
    if (!start.started) return fail(start.error ? start.error : DWORD(ERROR_FILE_NOT_FOUND));

    processInformation->hProcess = newKernelHandle(KernelObject::Process);
    processInformation->hThread = newKernelHandle(KernelObject::Thread);
    processInformation->dwProcessId = start.processId;
    processInformation->dwThreadId = start.threadId;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    session().journal().call("CloseHandle", handle);
    // The erase answers 0 for a handle that was never issued or is already closed, so closing
    // twice fails the second time.
    if (!kernel().handles.erase(handle.value)) return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

void ExitProcess(UINT exitCode) {
    session().journal().call("ExitProcess", exitCode);
    // Leaves by exception, which is how the function keeps its promise not to return; whoever runs
    // the program catches it and reads the code. The journal line has to be written first.
    throw ProcessExit{exitCode};
}

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
    session().journal().call("ExitWindowsEx", flags, reason);
    // As on the NT family: only a process that enabled its shutdown privilege gets as far as the
    // machine; a logoff needs none.
    const bool shutsDown = (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0;
    if (shutsDown && !shutdownPrivilegeEnabled()) return fail(ERROR_PRIVILEGE_NOT_HELD);
    if (!session().machine().requestRestart(flags)) return fail(ERROR_PRIVILEGE_NOT_HELD);
    return TRUE;
}
