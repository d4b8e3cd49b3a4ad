#include "host/dbus/protocol_names.h"
#include "host/portal/hot_key_service.h"

#include <utility>

#include "host/dbus/method_table.h"

namespace host::portal {

namespace names = dbus::names;
namespace {

const dbus::MethodTable& methods() {
    static const dbus::MethodTable table{{HotKeyService::kInterface, "Press", "uu"}};
    return table;
}

}  // namespace

std::unique_ptr<HotKeyService> HotKeyService::offer(dbus::Bus& bus, const std::string& name, Lookup lookup,
                                                    PressHandler onPress, std::string* why, uid_t owner) {
    // The name comes first, so a failed offer has built no service and exported no object.
    if (!bus.requestName(name)) {
        if (why) *why = "another process owns " + name + " on the session bus";
        return nullptr;
    }
    return std::unique_ptr<HotKeyService>(new HotKeyService(bus, name, std::move(lookup), std::move(onPress), owner));
}

HotKeyService::HotKeyService(dbus::Bus& bus, std::string name, Lookup lookup, PressHandler onPress, uid_t owner)
    : bus_(bus), name_(std::move(name)), lookup_(std::move(lookup)), onPress_(std::move(onPress)), owner_(owner) {
    // Calls come only from the owner's connections: the bus asks the daemon whose a caller is
    // (peer_check.h) and refuses the others.
    bus_.exportObject(kPath, [this](const dbus::Message& call) { return handle(call); }, owner_);
}

HotKeyService::~HotKeyService() {
    bus_.unexportObject(kPath);
    if (bus_.connected()) {
        bus_.releaseName(name_);
        bus_.flush();
    }
}

bool HotKeyService::handle(const dbus::Message& call) {
    if (methods().refuseWrongArguments(bus_, call)) return true;
    if (!call.isMethodCall(kInterface, "Press")) return false;
    dbus::Reader args = call.reader();
    const unsigned modifiers = args.uint32();
    const unsigned vk = args.uint32();
    if (args.failed()) {
        bus_.send(call.error(names::kErrorInvalidArgs, "Press takes the modifiers and the key (uu)"));
        return true;
    }
    const std::optional<HotKey> key = lookup_(modifiers, vk);
    if (!key) {
        bus_.send(call.error(kNotRegistered, "no hot key " + hotKeyName(modifiers, vk) + " is registered"));
        return true;
    }
    onPress_(*key);
    bus_.send(call.methodReturn());
    return true;
}

PressOutcome pressHotKey(dbus::Bus& bus, const std::string& name, unsigned modifiers, unsigned vk, std::string* why,
                         int timeoutMs) {
    dbus::Message call = dbus::Message::methodCall(name, HotKeyService::kPath, HotKeyService::kInterface, "Press");
    call.writer().uint32(modifiers).uint32(vk);
    const dbus::Message reply = bus.callAndWait(call, timeoutMs);
    if (!reply.isError()) return PressOutcome::Delivered;
    const std::string error = reply.errorName();
    if (why) {
        dbus::Reader r = reply.reader();
        *why = r.type() == DBUS_TYPE_STRING ? r.string() : error;
    }
    if (error == DBUS_ERROR_SERVICE_UNKNOWN || error == DBUS_ERROR_NAME_HAS_NO_OWNER) return PressOutcome::NoLauncher;
    if (error == HotKeyService::kNotRegistered) return PressOutcome::NotRegistered;
    if (error == HotKeyService::kAccessDenied) return PressOutcome::Refused;
    return PressOutcome::Failed;
}

}  // namespace host::portal
