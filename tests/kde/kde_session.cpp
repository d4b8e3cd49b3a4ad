#include "kde_session.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "host/dbus/bus.h"
#include "desktop_session.h"
#include "host/dbus/testing/session_bus.h"

namespace kde {
namespace {

namespace fs = std::filesystem;

}  // namespace

KdeSession::KdeSession(const std::string& busAddress) : busAddress_(busAddress) {
    std::string folder = (fs::temp_directory_path() / "harnolt-kde-XXXXXX").string();
    if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    runtime_ = folder_ + "/runtime";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);  // as a login's XDG_RUNTIME_DIR
    fs::create_directory(folder_ + "/home");
    try {
        std::string why;
        bus_ = host::dbus::Bus::open(busAddress, &why);
        if (!bus_) throw std::runtime_error("the test's own bus: " + why);
        startCompositor();
        startPortal();
    } catch (...) {
        stop();  // no destructor runs for what a constructor throws out of
        throw;
    }
}

KdeSession::~KdeSession() { stop(); }

void KdeSession::stop() {
    frontend_.stop();
    backend_.stop();
    compositor_.stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::vector<std::string> KdeSession::environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_CURRENT_DESKTOP=KDE",
            "XDG_SESSION_TYPE=wayland"};
}

std::vector<std::string> KdeSession::desktopEnvironment() const {
    std::vector<std::string> env = environment();
    // A home of their own: kglobalaccel's shortcuts and kwin's settings are written there.
    const std::string home = folder_ + "/home";
    env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "HOME=" + home,
                           "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                           "XDG_CACHE_HOME=" + home + "/.cache", "DISPLAY="});
    return env;
}

void KdeSession::startCompositor() {
    // Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a container may
    // refuse to grant at exec ("Operation not permitted"): a copy carries none.
    const std::string kwin = folder_ + "/kwin_wayland";
    fs::copy_file(HARNOLT_KWIN_WAYLAND, kwin);
    std::vector<std::string> env = desktopEnvironment();
    // Its restricted protocols (fake input among them) are offered to every client, not only to
    // those whose desktop file names them.
    env.push_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1");
    compositor_ = host::x11::testing::Process(
        {kwin, "--virtual", "--no-lockscreen", "--socket", kSocket, "--width", "800", "--height", "600"}, env,
        folder_ + "/kwin.log");
    // kglobalaccel is on the bus once kwin's input is set up, after its Wayland socket.
    if (!waitForName("org.kde.kglobalaccel", compositor_))
        throw std::runtime_error("kwin_wayland never served kglobalaccel:\n" + logs());
}

void KdeSession::startPortal() {
    std::vector<std::string> env = desktopEnvironment();
    // Its dialogs would need Qt's Wayland plugin (not among its dependencies); global shortcuts
    // need no window.
    env.push_back("QT_QPA_PLATFORM=offscreen");
    backend_ = host::x11::testing::Process({HARNOLT_PORTAL_KDE}, env, folder_ + "/backend.log");
    if (!waitForName("org.freedesktop.impl.portal.desktop.kde", backend_))
        throw std::runtime_error("xdg-desktop-portal-kde never took its name:\n" + logs());
    frontend_ = host::x11::testing::Process({HARNOLT_PORTAL_FRONTEND, "--replace", "--verbose"}, env,
                                            folder_ + "/frontend.log");
    if (!waitForName("org.freedesktop.portal.Desktop", frontend_))
        throw std::runtime_error("xdg-desktop-portal never took its name:\n" + logs());
}

bool KdeSession::waitForName(const std::string& name, host::x11::testing::Process& process) {
    return e2e::waitForName(*bus_, name, process);
}

std::string KdeSession::read(const std::string& file) const { return e2e::fileText(folder_ + "/" + file); }

std::string KdeSession::frontendLog() const { return read("frontend.log"); }

std::string KdeSession::backendLog() const { return read("backend.log"); }

std::string KdeSession::logs() const { return e2e::logsIn(folder_, {"kwin.log", "backend.log", "frontend.log"}); }

}  // namespace kde
