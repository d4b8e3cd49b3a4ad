#include "gnome_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include <filesystem>
#include <stdexcept>

#include "desktop_session.h"
#include "host/dbus/bus.h"
#include "host/dbus/message.h"
#include "host/posix/held_processes.h"
#include "png/png_file.h"

namespace gnome {
namespace {

namespace fs = std::filesystem;
using host::dbus::Message;

constexpr const char* kSocket = "wayland-harnolt";
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kExtension = "ubuntu-appindicators@ubuntu.com";

}  // namespace

GnomeSession::GnomeSession(const std::string& busAddress, const std::vector<Setting>& settings)
    : busAddress_(busAddress) {
    std::string folder = (fs::temp_directory_path() / "harnolt-gnome-XXXXXX").string();
    if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    try {
        fs::create_directory(folder_ + "/runtime");
        fs::permissions(folder_ + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(folder_ + "/home");
        std::string why;
        bus_ = host::dbus::Bus::open(busAddress, &why);
        if (!bus_) throw std::runtime_error("the test's own bus: " + why);
        systemBus_ = std::make_unique<host::dbus::testing::SessionBus>();
        setActivationEnvironment(*bus_);
        // The stand-in for the system bus is a session bus too, and starts session services
        // (the accessibility bus) the same way.
        systemConnection_ = host::dbus::Bus::open(systemBus_->address(), &why);
        if (!systemConnection_) throw std::runtime_error("the system bus's stand-in: " + why);
        setActivationEnvironment(*systemConnection_);
        // The tray's extension, and no overview from a pointer in the top-left corner.
        std::vector<Setting> all = {{"org.gnome.shell", "enabled-extensions", std::string("['") + kExtension + "']"},
                                    {"org.gnome.desktop.interface", "enable-hot-corners", "false"}};
        all.insert(all.end(), settings.begin(), settings.end());
        for (const Setting& s : all)
            if (!gsettings({"set", s.schema, s.key, s.value}))
                throw std::runtime_error("gsettings set " + s.schema + " " + s.key + " failed:\n" + read("gsettings.log"));
        // The shell's screenshots answer callers on its list: a connection that owns this name is one.
        if (!bus_->requestName("org.gnome.Screenshot")) throw std::runtime_error("org.gnome.Screenshot is taken");
        startShell();
        startMediaKeys();
        startInput();
    } catch (...) {
        stop();  // no destructor runs for what a constructor throws out of
        throw;
    }
}

GnomeSession::~GnomeSession() { stop(); }

void GnomeSession::stop() {
    if (!inputSession_.empty() && bus_ && bus_->connected()) {
        bus_->callAndWait(Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "Stop"));
        inputSession_.clear();
    }
    mediaKeys_.stop();
    shell_.stop();  // it often ends with a segfault on SIGTERM: its status says nothing
    // What the buses started for the session (dconf's service, the accessibility bus, the
    // portal) would outlive the buses a while, writing to the folder.
    for (host::dbus::Bus* bus : {bus_.get(), systemConnection_.get()})
        if (bus && bus->connected()) endConnectedProcesses(*bus);
    systemConnection_.reset();
    systemBus_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// Every process connected to the bus but this one, held by pidfd and ended: SIGTERM, then
// SIGKILL if it does not end.
void GnomeSession::endConnectedProcesses(host::dbus::Bus& bus) {
    const Message names = bus.callAndWait(
        Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames"));
    const auto processOf = [&](const std::string& name) {
        Message ask = Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "GetConnectionUnixProcessID");
        ask.writer().string(name);
        const Message answer = bus.callAndWait(ask);
        return answer.isError() ? pid_t(0) : pid_t(answer.reader().uint32());
    };
    std::vector<host::posix::HeldProcess> connected;
    for (const std::string& name : names.reader().strings()) {
        if (name.rfind(':', 0) != 0) continue;
        const pid_t pid = processOf(name);
        if (pid <= 0 || pid == getpid()) continue;
        // Asked again once held: a connection that ended meanwhile may have left its number to another.
        std::optional<host::posix::HeldProcess> process = host::posix::holdProcess(pid);
        if (process && processOf(name) == pid) connected.push_back(std::move(*process));
    }
    host::posix::endProcesses(connected, std::chrono::seconds(5));
}

std::vector<std::string> GnomeSession::environment() const {
    const std::string home = folder_ + "/home";
    return {"XDG_RUNTIME_DIR=" + folder_ + "/runtime",
            "WAYLAND_DISPLAY=" + std::string(kSocket),
            "XDG_CURRENT_DESKTOP=GNOME",
            "XDG_SESSION_TYPE=wayland",
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CACHE_HOME=" + home + "/.cache"};
}

std::vector<std::string> GnomeSession::desktopEnvironment() const {
    std::vector<std::string> env = environment();
    env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
                           "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus_->address(), "DISPLAY="});
    return env;
}

// What the bus starts for the session (dconf's service, which keeps the settings; the
// accessibility bus) has the session's folders, not the test's.
void GnomeSession::setActivationEnvironment(host::dbus::Bus& bus) {
    Message call = Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "UpdateActivationEnvironment");
    {
        host::dbus::Writer args = call.writer();
        host::dbus::Writer map = args.array("{ss}");
        for (const std::string& entry : desktopEnvironment()) {
            const std::size_t equals = entry.find('=');
            host::dbus::Writer pair = map.dictEntry();
            pair.string(entry.substr(0, equals)).string(entry.substr(equals + 1));
        }
    }
    const Message reply = bus.callAndWait(call);
    if (reply.isError()) throw std::runtime_error("UpdateActivationEnvironment: " + reply.errorName());
}

std::optional<std::string> GnomeSession::gsettings(const std::vector<std::string>& args) {
    // Its output alone to a file of its own; what it says of faults to the log.
    const std::string out = folder_ + "/gsettings.out";
    std::vector<std::string> argv{"sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", out, "gsettings"};
    argv.insert(argv.end(), args.begin(), args.end());
    host::x11::testing::Process tool(argv, desktopEnvironment(), folder_ + "/gsettings.log");
    if (tool.waitExit() != 0) return std::nullopt;
    std::string text = read("gsettings.out");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void GnomeSession::startShell() {
    shell_ = host::x11::testing::Process({"gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                                          std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                          std::string("--wayland-display=") + kSocket},
                                         desktopEnvironment(), folder_ + "/shell.log");
    // The extension's watcher is up once the shell has loaded its extensions, after its own
    // interfaces.
    if (!waitForName("org.gnome.Shell.Screenshot", shell_) || !waitForName("org.kde.StatusNotifierWatcher", shell_))
        throw std::runtime_error("gnome-shell never came up with the AppIndicator extension:\n" + logs());
}

void GnomeSession::startMediaKeys() {
    mediaKeys_ = host::x11::testing::Process({"/usr/libexec/gsd-media-keys"}, desktopEnvironment(),
                                             folder_ + "/media-keys.log");
    if (!waitForName("org.gnome.SettingsDaemon.MediaKeys", mediaKeys_))
        throw std::runtime_error("gsd-media-keys never took its name:\n" + logs());
}

void GnomeSession::startInput() {
    const Message created = bus_->callAndWait(
        Message::methodCall(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession"));
    if (created.isError()) throw std::runtime_error("RemoteDesktop.CreateSession: " + created.errorName());
    inputSession_ = created.reader().string();
    const Message started = bus_->callAndWait(Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "Start"));
    if (started.isError()) throw std::runtime_error("RemoteDesktop.Session.Start: " + started.errorName());
    // The pointer to the top-left corner, whereever it was: a known place to move from.
    Message motion = Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "NotifyPointerMotionRelative");
    motion.writer().float64(-2.0 * kWidth).float64(-2.0 * kHeight);
    bus_->callAndWait(motion);
    pointer_ = {0, 0};
}

void GnomeSession::key(std::uint32_t keysym, bool down) {
    Message call = Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "NotifyKeyboardKeysym");
    call.writer().uint32(keysym).boolean(down);
    bus_->callAndWait(call);
}

void GnomeSession::chord(const std::vector<std::uint32_t>& keysyms) {
    for (std::uint32_t k : keysyms) key(k, true);
    for (auto k = keysyms.rbegin(); k != keysyms.rend(); ++k) key(*k, false);
}

void GnomeSession::pointerTo(host::Point at) {
    Message motion = Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "NotifyPointerMotionRelative");
    motion.writer().float64(at.x - pointer_.x).float64(at.y - pointer_.y);
    bus_->callAndWait(motion);
    pointer_ = at;
}

void GnomeSession::click(host::Point at, int button) {
    pointerTo(at);
    for (bool down : {true, false}) {
        Message call = Message::methodCall(kRemoteDesktop, inputSession_, kRemoteSession, "NotifyPointerButton");
        call.writer().int32(button).boolean(down);
        bus_->callAndWait(call);
    }
}

host::Image GnomeSession::screenshot() {
    const std::string file = folder_ + "/shot-" + std::to_string(shots_++) + ".png";
    Message call = Message::methodCall("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                       "org.gnome.Shell.Screenshot", "Screenshot");
    call.writer().boolean(false).boolean(false).string(file);
    const Message reply = bus_->callAndWait(call);
    if (reply.isError() || !reply.reader().boolean()) return {};
    std::optional<host::Image> image = png::loadPng(file);
    fs::remove(file);
    return image ? *image : host::Image{};
}

bool GnomeSession::serveUntil(const std::function<bool()>& condition, int ms) {
    return host::dbus::testing::serveUntil({bus_.get()}, condition, ms);
}

bool GnomeSession::waitForName(const std::string& name, host::x11::testing::Process& process) {
    return e2e::waitForName(*bus_, name, process);
}

std::string GnomeSession::read(const std::string& file) const { return e2e::fileText(folder_ + "/" + file); }

std::string GnomeSession::shellLog() const { return read("shell.log"); }

std::string GnomeSession::logs() const { return e2e::logsIn(folder_, {"shell.log", "media-keys.log", "gsettings.log"}); }

}  // namespace gnome
