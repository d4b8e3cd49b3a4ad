// The class libraries' run on the stand-in: the session of the run in progress.
#include "classlib/run.h"

#include "win32/resource_module.h"

namespace classlib {

std::string journalText(const char* text) { return win32::journalArg(text); }
std::string journalHex(std::uint64_t value) { return win32::journalArg(win32::Hex{value}); }

HINSTANCE moduleInstance() { return win32::session().instance(); }

// Read without journal lines: the program asked for its form, not for resource calls.
std::span<const std::uint8_t> resourceBytes(LPCSTR name, LPCSTR type) { return win32::resourceBytes(name, type); }

}  // namespace classlib
