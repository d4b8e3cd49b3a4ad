// The class libraries' run on Windows: the process.
#include "classlib/run.h"

namespace classlib {

// journalCall() drops its arguments on Windows, so the texts made for it can be empty.
std::string journalText(const char*) { return {}; }
std::string journalHex(std::uint64_t) { return {}; }

HINSTANCE moduleInstance() { return GetModuleHandleA(nullptr); }

std::span<const std::uint8_t> resourceBytes(LPCSTR name, LPCSTR type) {
    const HINSTANCE module = moduleInstance();
    HRSRC found = FindResourceA(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    // The bytes belong to the loaded module: they stay valid as long as it is loaded, and the
    // caller does not free them.
    return {static_cast<const std::uint8_t*>(data), SizeofResource(module, found)};
}

}  // namespace classlib
