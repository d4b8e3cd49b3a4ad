#include "win32/session.h"

namespace win32 {
namespace {
Session* current = nullptr;
}

Session::Session(host::Machine& machine, host::Display& display, const ResourceModule* resources,
                 Journaling journaling)
    : machine_(machine), display_(display), resources_(resources), journal_(journaling) {}

Session::~Session() {
    // Newest state first: later subsystems may refer to earlier ones while they go.
    while (!order_.empty()) order_.pop_back();
}

Session& session() {
    assert(current && "no platform session is running");
    return *current;
}

bool hasSession() { return current != nullptr; }

SessionScope::SessionScope(Session& s) : previous_(current) { current = &s; }
SessionScope::~SessionScope() { current = previous_; }

}  // namespace win32
