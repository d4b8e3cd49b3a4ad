#include "host/dbus/protocol_names.h"
#include "host/portal/testing/answering_portal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <stdexcept>

#include "host/dbus/testing/session_bus.h"

namespace host::portal::testing {

namespace names = dbus::names;
namespace {


// The request's path, from the handle_token of the options (the last argument).
std::string requestPathOf(const dbus::Message& call) {
    dbus::Reader r = call.reader();
    std::string token;
    while (!r.failed() && !r.atEnd()) {
        if (r.type() != DBUS_TYPE_ARRAY) {
            r.skip();
            continue;
        }
        dbus::Reader options = r.recurse();
        while (!options.failed() && !options.atEnd()) {
            dbus::Reader entry = options.recurse();
            if (entry.string() == "handle_token") token = entry.recurse().string();
        }
    }
    std::string sender = call.sender().substr(1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(AnsweringPortal::kPath) + "/request/" + sender + "/" + token;
}

}  // namespace

AnsweringPortal::AnsweringPortal(const std::string& busAddress) : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::promise<bool> ready;
    std::future<bool> named = ready.get_future();
    thread_ = std::thread([this, busAddress, &ready] {
        bus_ = dbus::Bus::open(busAddress);
        const bool ok = bus_ && bus_->requestName(names::kPortal);
        if (ok) bus_->exportObject(kPath, [this](const dbus::Message& call) { return handle(call); });
        ready.set_value(ok);
        while (ok && !stop_) dbus::testing::serveUntil({bus_.get()}, [this] { return runPending(); }, 60000, {wake_});
        bus_.reset();
    });
    if (!named.get()) {
        thread_.join();
        close(wake_);
        throw std::runtime_error("the stand-in portal cannot take the portal's name");
    }
}

AnsweringPortal::~AnsweringPortal() {
    run([this](dbus::Bus&) { stop_ = true; });
    thread_.join();
    close(wake_);
}

void AnsweringPortal::answerWith(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void AnsweringPortal::run(std::function<void(dbus::Bus&)> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void AnsweringPortal::restart() {
    run([](dbus::Bus& bus) {
        bus.releaseName(names::kPortal);
        bus.requestName(names::kPortal);
    });
}

// The commands given meanwhile; whether the portal is to stop.
bool AnsweringPortal::runPending() {
    std::uint64_t count;
    (void)!read(wake_, &count, sizeof count);
    std::vector<std::function<void(dbus::Bus&)>> commands;
    {
        std::lock_guard lock(mutex_);
        commands.swap(commands_);
    }
    for (auto& command : commands) command(*bus_);
    return stop_;
}

bool AnsweringPortal::handle(const dbus::Message& call) {
    if (call.isMethodCall(names::kProperties, "Get")) {
        dbus::Message reply = call.methodReturn();
        reply.writer().variant("u").uint32(1);
        bus_->send(reply);
        return true;
    }
    if (call.interface() != names::kGlobalShortcuts) return false;
    const std::string path = requestPathOf(call);
    dbus::Message reply = call.methodReturn();
    reply.writer().objectPath(path);
    bus_->send(reply);
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        answer = answer_;
    }
    bus_->send(answer(path, call.member()));
    return true;
}

dbus::Message AnsweringPortal::response(const std::string& requestPath) {
    return dbus::Message::signal(requestPath, names::kRequest, "Response");
}

dbus::Message AnsweringPortal::granted(const std::string& requestPath, const std::string&) {
    dbus::Message response = AnsweringPortal::response(requestPath);
    dbus::Writer w = response.writer();
    w.uint32(0);
    dbus::Writer results = w.array("{sv}");
    {
        dbus::Writer entry = results.dictEntry();
        entry.string("session_handle");
        entry.variant("o").objectPath(std::string(kPath) + "/session/x/harnolt_hotkey_1124");
    }
    {
        dbus::Writer entry = results.dictEntry();
        entry.string("shortcuts");
        dbus::Writer value = entry.variant("a(sa{sv})");
        dbus::Writer list = value.array("(sa{sv})");
        dbus::Writer shortcut = list.structure();
        shortcut.string("hotkey-1124");
        shortcut.array("{sv}");
    }
    results.close();
    return response;
}

}  // namespace host::portal::testing
