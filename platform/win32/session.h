// One program run's platform state.
//
// The Win32 functions are free functions, as on the real platform; they find their state in the
// current Session. The runtime (runtime::Run, for a main and for the test harness) makes one
// Session per run, so every run starts with fresh windows, queues, handles and journal. The
// session names each subsystem's state as a member, in the order they depend on each other: all
// of it is built with the session in that order and torn down in the reverse, so nothing goes
// before what refers to it. What belongs to one window (a control's state, a dialog's data, a
// frame's pixels) lives with that window in the window table (window_table.h).
#pragma once

#include <cassert>
#include <memory>

#include "host/display.h"
#include "host/machine.h"
#include "win32/journal.h"
#include "win32api/types.h"

namespace win32 {

struct ResourceModule;
struct KernelHandles;
struct ProcessToken;
struct RegistryHandles;
struct ResourceHandles;
struct IconTable;
class WindowTable;
class MessageQueue;
struct GdiObjects;
struct MenuTable;
class DialogTable;
struct FrameComposition;
struct InputRouting;
struct HotKeyGrabs;
struct TrayIcons;
struct TrayTipState;

// Thrown by ExitProcess; the runtime catches it.
struct ProcessExit {
    unsigned code;
};

// The class library's own state for a run (classlib::runState): one object, whose type the class
// library names, made on first use and torn down first of all, since it stands on everything else.
struct ClassLibraryRun {
    virtual ~ClassLibraryRun() = default;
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

    // The thread's last error: GetLastError reads it, SetLastError and the calls that fail set it.
    DWORD lastError() const { return lastError_; }
    void setLastError(DWORD code) { lastError_ = code; }

    KernelHandles& kernelHandles() { return *kernel_; }
    ProcessToken& processToken() { return *token_; }
    RegistryHandles& registryHandles() { return *registry_; }
    ResourceHandles& resourceHandles() { return *resourceHandles_; }
    IconTable& icons() { return *icons_; }
    WindowTable& windows() { return *windows_; }
    MessageQueue& queue() { return *queue_; }
    GdiObjects& gdi() { return *gdi_; }
    MenuTable& menus() { return *menus_; }
    DialogTable& dialogs() { return *dialogs_; }
    FrameComposition& frames() { return *frames_; }
    InputRouting& input() { return *input_; }
    HotKeyGrabs& hotKeys() { return *hotKeys_; }
    TrayIcons& tray() { return *tray_; }
    TrayTipState& trayTip() { return *trayTip_; }

    // The class library's state of type T; a run serves one class library, so one type.
    template <class T>
    T& classLibrary() {
        if (!classLibrary_) classLibrary_ = std::make_unique<T>();
        auto* object = dynamic_cast<T*>(classLibrary_.get());
        assert(object && "a run serves one class library");
        return *object;
    }

private:
    host::Machine& machine_;
    host::Display& display_;
    const ResourceModule* resources_;
    Journal journal_;
    std::uint32_t nextHandle_ = 0x100;
    DWORD lastError_ = 0;

    // In the order of dependency: each may refer to those above it, never to those below.
    std::unique_ptr<KernelHandles> kernel_;               // process, thread and token handles
    std::unique_ptr<ProcessToken> token_;                 // the process token's privileges
    std::unique_ptr<RegistryHandles> registry_;           // open registry keys
    std::unique_ptr<ResourceHandles> resourceHandles_;    // HRSRC and HGLOBAL of the resources
    std::unique_ptr<IconTable> icons_;                    // HICON, over the resources
    std::unique_ptr<WindowTable> windows_;                // window classes and windows
    std::unique_ptr<MessageQueue> queue_;                 // posted messages and timers of windows
    std::unique_ptr<GdiObjects> gdi_;                     // device contexts over windows, fonts
    std::unique_ptr<MenuTable> menus_;                    // HMENU and their items
    std::unique_ptr<DialogTable> dialogs_;                // the data of a dialog being made
    std::unique_ptr<FrameComposition> frames_;            // which top-level frame is being painted
    std::unique_ptr<InputRouting> input_;                 // modifiers, a held close box, a drag
    std::unique_ptr<HotKeyGrabs> hotKeys_;                // keys grabbed on the display
    std::unique_ptr<TrayIcons> tray_;                     // the program's tray icons
    std::unique_ptr<TrayTipState> trayTip_;               // the tip over a tray icon, its timer
    std::unique_ptr<ClassLibraryRun> classLibrary_;       // above all of it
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
