// One program run's platform state.
//
// The Win32 functions are free functions, as on the real platform; they find their state in the
// current Session. The runtime (runtime::Run, for a main and for the test harness) makes one
// Session per run, so every run starts with fresh windows, queues, handles and journal. Each
// subsystem keeps its own state type, made on first use through state<T>() and destroyed with
// the session, newest first.
#pragma once

#include <cassert>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/display.h"
#include "host/machine.h"
#include "win32/journal.h"
#include "win32/types.h"

namespace win32 {

struct ResourceModule;

// Thrown by ExitProcess; the runtime catches it.
struct ProcessExit {
    unsigned code;
};

class Session {
public:
    Session(host::Machine& machine, host::Display& display, const ResourceModule* resources,
            Journaling journaling = Journaling::Off);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    host::Machine& machine() { return machine_; }
    host::Display& display() { return display_; }
    Journal& journal() { return journal_; }
    const ResourceModule* resources() const { return resources_; }
    HINSTANCE instance() const { return HINSTANCE(0x400000u); }

    // A fresh value for any kind of handle; never 0 and never reused in a session.
    std::uint32_t newHandleValue() { return nextHandle_++; }

    DWORD lastError = 0;

    template <class T>
    T& state() {
        auto found = states_.find(typeid(T));
        if (found != states_.end()) return *static_cast<T*>(found->second);
        auto holder = std::make_unique<Holder<T>>();
        T* object = &holder->object;
        states_.emplace(typeid(T), object);
        order_.push_back(std::move(holder));
        return *object;
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        T object;
    };

    host::Machine& machine_;
    host::Display& display_;
    const ResourceModule* resources_;
    Journal journal_;
    std::uint32_t nextHandle_ = 0x100;
    std::unordered_map<std::type_index, void*> states_;
    std::vector<std::unique_ptr<HolderBase>> order_;
};

// The session of the run in progress. Asserts that one exists.
Session& session();
bool hasSession();

// Makes a session current for its lifetime.
class SessionScope {
public:
    explicit SessionScope(Session& s);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

private:
    Session* previous_;
};

}  // namespace win32
