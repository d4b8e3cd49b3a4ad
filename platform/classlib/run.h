// What the class libraries (vcl, mfc) need of a program's run beyond the Win32 calls: state that
// lives as long as the run (one object per class library, of a type derived from RunStateBase),
// the journal lines of their own calls, and the module's instance and resources.
//
// On Windows a run is the process: state is made once and left to the process's end, and there
// is no journal. On the stand-in a run is a session, and one test process makes many of them:
// state goes with the session, and the journal records what the class library did.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <windows.h>

#ifdef _WIN32

namespace classlib {

struct RunStateBase {
    virtual ~RunStateBase() = default;
};

template <class T>
T& runState() {
    static T* state = new T;  // never freed: the process ends with the run
    return *state;
}
inline bool inRun() { return true; }

struct Raw {
    std::string text;
};
template <class... Args>
void journalCall(std::string_view, const Args&...) {}
inline void journalLine(const std::string&) {}

}  // namespace classlib

#else

#include "win32/session.h"

namespace classlib {

using RunStateBase = win32::ClassLibraryRun;

template <class T>
T& runState() {
    return win32::session().classLibrary<T>();
}
inline bool inRun() { return win32::hasSession(); }

using win32::Raw;
template <class... Args>
void journalCall(std::string_view name, const Args&... args) {
    win32::session().journal().call(name, args...);
}
inline void journalLine(std::string line) { win32::session().journal().record(std::move(line)); }

}  // namespace classlib

#endif

namespace classlib {

// How the journal writes a text argument (quoted, or NULL) and a number in hexadecimal.
std::string journalText(const char* text);
std::string journalHex(std::uint64_t value);

// The program's module, whose resources the class libraries read.
HINSTANCE moduleInstance();
// The bytes of one of the program's resources; empty when there is none.
std::span<const std::uint8_t> resourceBytes(LPCSTR name, LPCSTR type);

}  // namespace classlib
