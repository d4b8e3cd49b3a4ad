// hotkey: what the desktop's key binding runs (desktop_key_binding.h). It hands a press of
// Ctrl+F12 to the prefix's running launcher on the session bus; the launcher starts the browser
// as for a press it heard itself (and not while the user has disabled it). The desktop shows
// nobody what this prints, so a press that reaches no launcher only says why and fails.
#include <filesystem>

#include "desktop_key_binding.h"
#include "host/dbus/bus.h"
#include "host/portal/hot_key_service.h"
#include "host/portal/session_type.h"
#include "host/posix/prefix.h"
#include "host/posix/held_processes.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr unsigned kF12 = 0x7B;

}  // namespace

int runHotKey(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) throw UsageError("hotkey takes no arguments");
    // In an X11 session the launcher offers no press on the bus: its own X grab hears the key.
    const std::string launcher = launcherPath(prefix);
    if (!host::portal::isWaylandSession()) {
        if (const std::vector<pid_t> running = host::posix::processesRunningFrom(launcher); !running.empty()) {
            err << "harnolt-prefix: this is an X11 session, where the launcher of " << prefix << " (process "
                << running.front() << ") hears Ctrl+F12 itself, by an X grab ('harnolt-prefix status' says whether it "
                << "holds the key); hotkey is what a Wayland desktop's key binding runs\n";
            return kFailure;
        }
    }
    std::string why = "there is no session bus";
    const std::unique_ptr<host::dbus::Bus> bus = host::dbus::Bus::session(&why);
    const host::portal::PressOutcome outcome =
        bus ? host::portal::pressHotKey(*bus, host::portal::hotKeyServiceName(prefix), host::ModControl, kF12, &why)
            : host::portal::PressOutcome::Failed;
    using host::portal::PressOutcome;
    switch (outcome) {
        case PressOutcome::Delivered: return kSuccess;
        case PressOutcome::NotRegistered:
            err << "harnolt-prefix: the launcher of " << prefix << " has no Ctrl+F12 registered\n";
            return kFailure;
        case PressOutcome::Refused:
            err << "harnolt-prefix: the launcher of " << prefix << " refused the press: " << why << '\n';
            return kFailure;
        case PressOutcome::Failed:
            err << "harnolt-prefix: cannot reach the launcher of " << prefix << ": " << why << '\n';
            return kFailure;
        case PressOutcome::NoLauncher: break;
    }
    // harnuninst removed the launcher (it knows nothing of the desktop): the binding can never
    // work again, so it goes now.
    std::error_code error;
    if (!std::filesystem::exists(launcher, error)) {
        err << "harnolt-prefix: Harnolt is not installed in " << prefix << " any more\n";
        removeDesktopKeyBinding(prefix, out, err);
        return kFailure;
    }
    err << "harnolt-prefix: the launcher of " << prefix << " is not running ('harnolt-prefix --prefix " << prefix
        << " start' starts it)\n";
    return kFailure;
}

}  // namespace prefix_tool
