#include "host/dbus/protocol_names.h"
#include "host/portal/testing/stand_in_portal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"

extern char** environ;

namespace host::portal::testing {

namespace names = dbus::names;
namespace {

constexpr const char* kBackendName = "org.freedesktop.impl.portal.desktop.harnolttest";
constexpr const char* kFrontend = "/usr/libexec/xdg-desktop-portal";

std::vector<StandInPortal::Shortcut> readShortcuts(dbus::Reader list) {
    std::vector<StandInPortal::Shortcut> out;
    while (!list.atEnd() && !list.failed()) {
        dbus::Reader item = list.recurse();
        StandInPortal::Shortcut shortcut;
        shortcut.id = item.string();
        dbus::Reader properties = item.recurse();
        while (!properties.atEnd() && !properties.failed()) {
            dbus::Reader entry = properties.recurse();
            const std::string key = entry.string();
            dbus::Reader value = entry.recurse();
            // Values of other types are passed over, and a property that never comes leaves its
            // field empty.
            if (value.type() != DBUS_TYPE_STRING) continue;
            if (key == "description") shortcut.description = value.string();
            if (key == "preferred_trigger") shortcut.trigger = value.string();
        }
        out.push_back(shortcut);
    }
    return out;
}

// A results entry `shortcuts` listing these as bound, each with the trigger it asked for.
void writeBound(dbus::Writer& results, const std::vector<StandInPortal::Shortcut>& shortcuts) {
    // Locals are destroyed in reverse order, so list closes before value and value before entry,
    // as nested D-Bus containers must.
    dbus::Writer entry = results.dictEntry();
    entry.string("shortcuts");
    dbus::Writer value = entry.variant("a(sa{sv})");
    dbus::Writer list = value.array("(sa{sv})");
    for (const StandInPortal::Shortcut& shortcut : shortcuts) {
        // Scoped to the loop body, so one structure is closed before the next one opens.
        dbus::Writer item = list.structure();
        item.string(shortcut.id);
        dbus::Writer properties = item.array("{sv}");
        properties.entry("description", shortcut.description);
        properties.entry("trigger_description", shortcut.trigger);
    }
}

}  // namespace

StandInPortal::StandInPortal(const std::string& busAddress) {
    std::string templ = (std::filesystem::temp_directory_path() / "harnolt-portal-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = templ;
    std::ofstream(folder_ + "/" + kDesktop + ".portal")
        << "[portal]\nDBusName=" << kBackendName << "\nInterfaces=" << names::kImplGlobalShortcuts
        << ";\nUseIn=" << kDesktop << "\n";

    std::string why;
    bus_ = dbus::Bus::open(busAddress, &why);
    if (!bus_ || !bus_->requestName(kBackendName)) throw std::runtime_error("stand-in portal backend: " + why);
    bus_->exportObject(names::kPortalPath, [this](const dbus::Message& call) { return handle(call); });
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    busAddress_ = busAddress;
    if (std::string why = startFrontend(*bus_); !why.empty()) {
        // No destructor runs for what a constructor throws out of: end the frontend here.
        stopFrontend();
        close(wake_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error(why);
    }
    thread_ = std::thread([this] { serve(); });
}

// The frontend, on the same bus, finding our .portal file for our desktop; ready once it owns the
// portal's name (watched on the connection given). Empty, or what went wrong.
std::string StandInPortal::startFrontend(dbus::Bus& watching) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) && entry.rfind("XDG_DESKTOP_PORTAL_DIR=", 0) &&
            entry.rfind("XDG_CURRENT_DESKTOP=", 0))
            env.push_back(entry);
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    env.push_back("XDG_DESKTOP_PORTAL_DIR=" + folder_);
    env.push_back(std::string("XDG_CURRENT_DESKTOP=") + kDesktop);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder_ + "/frontend.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* argv[] = {kFrontend, "--replace", "--verbose", nullptr};
    const int failed = posix_spawn(&frontend_, kFrontend, &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        frontend_ = 0;
        return std::string("cannot start ") + kFrontend;
    }
    bool owned = false;
    const int watch = watching.watchName(names::kPortal, [&](const std::string& owner) { owned = !owner.empty(); });
    owned = owned || watching.nameHasOwner(names::kPortal);
    dbus::testing::serveUntil({&watching}, [&] { return owned; });
    watching.unsubscribe(watch);
    return owned ? std::string() : "the portal frontend never took its name:\n" + frontendLog();
}

void StandInPortal::restartFrontend() {
    stopFrontend();
    // The backend's connection is its thread's now: the wait for the new frontend has its own.
    auto watching = dbus::Bus::open(busAddress_);
    if (!watching) throw std::runtime_error("cannot connect to the test's bus");
    if (std::string why = startFrontend(*watching); !why.empty()) throw std::runtime_error(why);
}

// Does nothing without a child, so the failure path, a restart and the destructor can all call it.
// Clearing frontend_ keeps a second call from signalling a pid that was already reaped.
void StandInPortal::stopFrontend() {
    if (!frontend_) return;
    kill(frontend_, SIGTERM);
    while (waitpid(frontend_, nullptr, 0) < 0 && errno == EINTR) {}
    frontend_ = 0;
}

StandInPortal::~StandInPortal() {
    // The frontend ends while the thread still serves, so calls it makes on its way out can be
    // answered.
    stopFrontend();
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        // The thread uses wake_ and bus_, so both are released only after it has ended.
        thread_.join();
    }
    if (wake_ >= 0) close(wake_);
    bus_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void StandInPortal::serve() {
    for (;;) {
        // Commands are swapped out under the lock and run without it, so run and the accessors
        // never wait for bus work, and handle can take mutex_ itself during dispatch.
        std::vector<std::function<void(dbus::Bus&)>> commands;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            commands.swap(commands_);
        }
        for (auto& command : commands) command(*bus_);
        bus_->dispatch();
        std::vector<pollfd> fds{pollfd{wake_, POLLIN, 0}};
        std::optional<dbus::Millis> deadline;
        bus_->prepareWait(fds, deadline);
        // A deadline at 1500 with the clock at 1200 waits 300 ms, one already past gives 0, and
        // none gives -1, which sleeps until a descriptor is ready.
        const int timeout = deadline ? int(std::max<dbus::Millis>(*deadline - dbus::monotonicMillis(), 0)) : -1;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        // Reading resets the counter, so several wakes may fold into one; no command is lost,
        // since the next round takes the whole queue.
        std::uint64_t count;
        (void)!read(wake_, &count, sizeof count);
        bus_->afterWait(fds);
    }
}

// Returns before the command has run. It must be queued before the wake: the other way round, the
// thread could find the queue empty and go back to sleep with the command waiting.
void StandInPortal::run(std::function<void(dbus::Bus&)> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

bool StandInPortal::handle(const dbus::Message& call) {
    if (call.isMethodCall(names::kProperties, "Get")) {
        dbus::Message reply = call.methodReturn();
        reply.writer().variant("u").uint32(1);
        bus_->send(reply);
        return true;
    }
    if (call.isMethodCall(names::kImplGlobalShortcuts, "CreateSession")) {
        dbus::Reader r = call.reader();
        r.string();  // the request's handle
        Session session;
        session.handle = r.string();
        session.appId = r.string();
        dbus::Reader options = r.recurse();
        while (!options.atEnd() && !options.failed()) {
            dbus::Reader entry = options.recurse();
            const std::string key = entry.string();
            dbus::Reader value = entry.recurse();
            if (key == "shortcuts") session.created = readShortcuts(value.recurse());
        }
        // The frontend closes a session through the backend's object of it.
        bus_->exportObject(session.handle, [this, handle = session.handle](const dbus::Message& close) {
            if (!close.isMethodCall(names::kImplSession, "Close")) return false;
            {
                std::lock_guard lock(mutex_);
                for (Session& s : sessions_)
                    if (s.handle == handle) s.closed = true;
            }
            changed_.notify_all();
            bus_->send(close.methodReturn());
            return true;
        });
        bool atCreation;
        {
            std::lock_guard lock(mutex_);
            sessions_.push_back(session);
            atCreation = bindAtCreation_;
        }
        changed_.notify_all();
        dbus::Message reply = call.methodReturn();
        {  // the writers close before the reply goes
            dbus::Writer w = reply.writer();
            w.uint32(0);
            dbus::Writer results = w.array("{sv}");
            if (atCreation) writeBound(results, session.created);
        }
        bus_->send(reply);
        return true;
    }
    if (call.isMethodCall(names::kImplGlobalShortcuts, "BindShortcuts")) {
        dbus::Reader r = call.reader();
        r.string();
        const std::string handle = r.string();
        const std::vector<Shortcut> shortcuts = readShortcuts(r.recurse());
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            answer = answer_;
            for (Session& s : sessions_)
                if (s.handle == handle) s.bound = shortcuts;
        }
        changed_.notify_all();
        if (answer == Answer::Hold) {
            held_.emplace_back(call, shortcuts);
            return true;
        }
        dbus::Message reply = call.methodReturn();
        if (answer == Answer::Refuse) {
            dbus::Writer w = reply.writer();
            w.uint32(2);
            w.array("{sv}");
        } else {
            dbus::Writer w = reply.writer();
            w.uint32(0);
            dbus::Writer results = w.array("{sv}");
            writeBound(results, answer == Answer::Bind ? shortcuts : std::vector<Shortcut>{});
        }
        bus_->send(reply);
        return true;
    }
    return false;
}

void StandInPortal::answerHeld() {
    run([this](dbus::Bus& bus) {
        for (const auto& [call, shortcuts] : std::exchange(held_, {})) {
            dbus::Message reply = call.methodReturn();
            {
                dbus::Writer w = reply.writer();
                w.uint32(0);
                dbus::Writer results = w.array("{sv}");
                writeBound(results, shortcuts);
            }
            bus.send(reply);
        }
    });
}

// Counts for sessions created from now on; those already answered stay as they are.
void StandInPortal::bindAtCreation(bool atCreation) {
    std::lock_guard lock(mutex_);
    bindAtCreation_ = atCreation;
}

void StandInPortal::answerBindWith(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

std::vector<StandInPortal::Session> StandInPortal::sessions() const {
    // The returned copy is made before the lock is released, so the thread cannot change it
    // midway.
    std::lock_guard lock(mutex_);
    return sessions_;
}

bool StandInPortal::waitFor(const std::function<bool(const std::vector<Session>&)>& condition, int ms) const {
    std::unique_lock lock(mutex_);
    // The condition is tested at once and again after each notification, and false means the time
    // ran out. It runs with mutex_ held, so it must work from the list it is given and not call
    // sessions().
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return condition(sessions_); });
}

void StandInPortal::activate(const std::string& sessionHandle, const std::string& shortcutId) {
    run([sessionHandle, shortcutId](dbus::Bus& bus) {
        dbus::Message signal = dbus::Message::signal(names::kPortalPath, names::kImplGlobalShortcuts, "Activated");
        const char* session = sessionHandle.c_str();
        const char* id = shortcutId.c_str();
        const dbus_uint64_t timestamp = 0;
        dbus_message_append_args(signal.get(), DBUS_TYPE_OBJECT_PATH, &session, DBUS_TYPE_STRING, &id,
                                 DBUS_TYPE_UINT64, &timestamp, DBUS_TYPE_INVALID);
        signal.writer().array("{sv}");
        bus.send(signal);
        bus.flush();
    });
}

// Gives what has been written so far, and an empty text when there is no log to open.
std::string StandInPortal::frontendLog() const {
    std::ifstream in(folder_ + "/frontend.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace host::portal::testing
