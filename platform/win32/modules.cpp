// The system modules' run-time lookup over the machine's kind of Windows.
//
// Journal lines: GetModuleHandleA("name")   GetProcAddress(module, "name")
//                IsWow64Process(process, ptr)
#include "win32api/modules.h"

#include <string>

#include "host/text.h"
#include "win32api/errors.h"
#include "win32/kernel_objects.h"
#include "win32api/registry.h"
#include "win32/session.h"

namespace win32 {
namespace {

// The system modules' handles: their usual load addresses, above the program's own module.
const HMODULE kKernel32(0x7C800000u);
const HMODULE kAdvapi32(0x77DD0000u);

bool namesModule(std::string_view name, std::string_view module) {
    return host::equalIgnoringCase(name, module) || host::equalIgnoringCase(name, std::string(module) + ".dll");
}

struct Export {
    HMODULE module;
    const char* name;
    FARPROC address;
};

// A function as GetProcAddress hands it out, through the generic function pointer type.
template <class Function>
FARPROC exported(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// What the programs look up, and only on a Windows that has it.
const Export kLateExports[] = {
        {kKernel32, "IsWow64Process", exported(&IsWow64Process)},
        {kAdvapi32, "RegDeleteKeyExA", exported(&RegDeleteKeyExA)},
};

}  // namespace
}  // namespace win32

using namespace win32;

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    session().journal().call("GetModuleHandleA", Quoted{moduleName});
    if (!moduleName) return session().instance();
    if (namesModule(moduleName, "kernel32")) return kKernel32;
    if (namesModule(moduleName, "advapi32")) return kAdvapi32;
    session().setLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    session().journal().call("GetProcAddress", module, IS_INTRESOURCE(procName) ? resourceNameArg(procName) : Raw{journalArg(procName)});
    if (module != kKernel32 && module != kAdvapi32) {
        session().setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!IS_INTRESOURCE(procName) && session().machine().windowsKind() != host::WindowsKind::Early32Bit) {
        for (const Export& e : kLateExports)
            if (e.module == module && std::string_view(procName) == e.name) return e.address;
    }
    session().setLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL IsWow64Process(HANDLE process, PBOOL wow64Process) {
    session().journal().call("IsWow64Process", process, static_cast<const void*>(wow64Process));
    if (process != kCurrentProcess || !wow64Process) {
        session().setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64Process = session().machine().windowsKind() == host::WindowsKind::Windows64Bit;
    return TRUE;
}
