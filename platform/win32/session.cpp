#include "win32/session.h"

namespace win32 {
namespace {
Session* current = nullptr;
}

Session& session() {
    assert(current && "no platform session is running");
    return *current;
}

bool hasSession() { return current != nullptr; }

SessionScope::SessionScope(Session& s) : previous_(current) { current = &s; }
SessionScope::~SessionScope() { current = previous_; }

}  // namespace win32
