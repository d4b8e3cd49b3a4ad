#include "host/dbus/protocol_names.h"
#include "host/dbus/testing/stand_in_host.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "host/dbus/properties.h"

namespace host::dbus::testing {
namespace {


std::unique_ptr<Bus> connect(const std::string& address) {
    std::string why;
    std::unique_ptr<Bus> bus = Bus::open(address, &why);
    if (!bus) throw std::runtime_error("stand-in cannot connect: " + why);
    return bus;
}

std::vector<StandInHost::Pixmap> readPixmaps(Reader list) {
    std::vector<StandInHost::Pixmap> out;
    // recurse steps over each structure, which is what moves the loop on; failed is tested too
    // because a mismatch is recorded there rather than thrown.
    while (!list.atEnd() && !list.failed()) {
        Reader one = list.recurse();
        StandInHost::Pixmap p;
        p.width = one.int32();
        p.height = one.int32();
        Reader bytes = one.recurse();
        while (!bytes.atEnd() && !bytes.failed()) p.argb.push_back(bytes.byte());
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

StandInWatcher::StandInWatcher(const std::string& address, uid_t serves) : bus_(connect(address)) {
    if (!bus_->requestName(names::kWatcher)) throw std::runtime_error("the watcher's name is taken");
    bus_->exportObject(names::kWatcherPath, [this](const Message& call) { return handle(call); }, serves);
}

StandInWatcher::~StandInWatcher() { bus_->flush(); }

bool StandInWatcher::handle(const Message& call) {
    if (answerProperties(*bus_, call,
                         {names::kWatcher,
                          {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"},
                          [this](const std::string& name, Writer& into) {
                              if (name == "RegisteredStatusNotifierItems") into.variant("as").strings(items_);
                              else if (name == "IsStatusNotifierHostRegistered") into.variant("b").boolean(true);
                              else into.variant("i").int32(0);
                          }}))
        return true;
    if (call.isMethodCall(names::kWatcher, "RegisterStatusNotifierHost")) {
        bus_->send(call.methodReturn());
        return true;
    }
    if (!call.isMethodCall(names::kWatcher, "RegisterStatusNotifierItem")) return false;
    ++asked_;
    if (answer_ == Answer::Never) {
        unanswered_.push_back(call);
        return true;
    }
    if (answer_ == Answer::Refuse) {
        bus_->send(call.error(names::kErrorFailed, "the stand-in watcher takes no items"));
        return true;
    }
    std::string service = call.reader().string();
    if (service.empty() || service[0] == '/') service = call.sender();  // a path: the sender's object
    if (std::find(items_.begin(), items_.end(), service) != items_.end()) {
        bus_->send(call.methodReturn());  // known already: as GNOME's and KDE's, it stays once
        return true;
    }
    items_.push_back(service);
    ++registrations_;
    watches_[service] = bus_->watchName(service, [this, service](const std::string& owner) {
        if (owner.empty()) drop(service);
    });
    bus_->send(call.methodReturn());
    Message registered = Message::signal(names::kWatcherPath, names::kWatcher, "StatusNotifierItemRegistered");
    registered.writer().string(service);
    bus_->send(registered);
    return true;
}

void StandInWatcher::drop(const std::string& item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) return;
    std::erase(items_, item);
    if (auto watch = watches_.find(item); watch != watches_.end()) {
        bus_->unsubscribe(watch->second);
        watches_.erase(watch);
    }
    Message gone = Message::signal(names::kWatcherPath, names::kWatcher, "StatusNotifierItemUnregistered");
    gone.writer().string(item);
    bus_->send(gone);
}

StandInHost::StandInHost(const std::string& address) : bus_(connect(address)) {
    for (const char* interface : {names::kItem, names::kMenu})
        bus_->subscribe({"", "", interface, "", ""}, [this](const Message& s) { signals_.push_back(s.member()); });
}

std::vector<std::string> StandInHost::watcherItems() {
    Message call = Message::methodCall(names::kWatcher, names::kWatcherPath, names::kProperties, "Get");
    call.writer().string(names::kWatcher).string("RegisteredStatusNotifierItems");
    const Message reply = bus_->callAndWait(call);
    std::vector<std::string> out;
    if (reply.isError()) return out;
    Reader list = reply.reader().recurse().recurse();
    while (!list.atEnd() && !list.failed()) out.push_back(list.string());
    return out;
}

StandInHost::Properties StandInHost::properties(const std::string& item) {
    Message call = Message::methodCall(item, names::kItemPath, names::kProperties, "GetAll");
    call.writer().string(names::kItem);
    const Message reply = bus_->callAndWait(call);
    Properties out;
    if (reply.isError()) return out;
    Reader map = reply.reader().recurse();
    while (!map.atEnd() && !map.failed()) {
        Reader entry = map.recurse();
        const std::string name = entry.string();
        Reader value = entry.recurse();
        if (name == "IconPixmap") {
            out.icons = readPixmaps(value.recurse());
        } else if (name == "ToolTip") {
            Reader tip = value.recurse();
            tip.string();
            tip.skip();
            out.tipTitle = tip.string();
        } else if (name == "ItemIsMenu") {
            out.itemIsMenu = value.boolean();
        } else if (value.type() == DBUS_TYPE_STRING || value.type() == DBUS_TYPE_OBJECT_PATH) {
            out.text[name] = value.string();
        }
    }
    out.ok = !map.failed();
    return out;
}

std::string StandInHost::menuPath(const std::string& item) {
    Message call = Message::methodCall(item, names::kItemPath, names::kProperties, "Get");
    call.writer().string(names::kItem).string("Menu");
    const Message reply = bus_->callAndWait(call);
    return reply.isError() ? std::string() : reply.reader().recurse().string();
}

std::vector<StandInHost::MenuItem> StandInHost::layout(const std::string& item, unsigned* revision) {
    Message call = Message::methodCall(item, menuPath(item), names::kMenu, "GetLayout");
    call.writer().int32(0).int32(-1).strings({});
    const Message reply = bus_->callAndWait(call);
    if (revision) *revision = 0;
    std::vector<MenuItem> out;
    if (reply.isError()) return out;
    Reader r = reply.reader();
    const unsigned rev = r.uint32();
    Reader root = r.recurse();
    root.int32();
    root.skip();  // the root's own properties
    Reader children = root.recurse();
    while (!children.atEnd() && !children.failed()) {
        Reader child = children.recurse().recurse();
        MenuItem m;
        m.id = child.int32();
        Reader map = child.recurse();
        while (!map.atEnd() && !map.failed()) {
            Reader entry = map.recurse();
            const std::string key = entry.string();
            Reader value = entry.recurse();
            if (key == "label") m.label = value.string();
            else if (key == "enabled") m.enabled = value.boolean();
            else if (key == "type") m.type = value.string();
        }
        out.push_back(m);
    }
    if (revision && !r.failed()) *revision = rev;
    return out;
}

std::optional<bool> StandInHost::aboutToShow(const std::string& item) {
    Message call = Message::methodCall(item, menuPath(item), names::kMenu, "AboutToShow");
    call.writer().int32(0);
    const Message reply = bus_->callAndWait(call);
    if (reply.isError()) return std::nullopt;
    return reply.reader().boolean();
}

std::string StandInHost::clicked(const std::string& item, int id) {
    Message call = Message::methodCall(item, menuPath(item), names::kMenu, "Event");
    {
        Writer w = call.writer();
        w.int32(id).string("clicked");
        w.variant("s").string("");
        w.uint32(0);
    }
    const Message reply = bus_->callAndWait(call);
    return reply.isError() ? reply.errorName() : std::string();
}

std::string StandInHost::press(const std::string& item, const std::string& member, int x, int y) {
    Message call = Message::methodCall(item, names::kItemPath, names::kItem, member);
    call.writer().int32(x).int32(y);
    const Message reply = bus_->callAndWait(call);
    return reply.isError() ? reply.errorName() : std::string();
}

}  // namespace host::dbus::testing
