#include "host/dbus/protocol_names.h"
#include "host/dbus/properties.h"

#include <algorithm>

namespace host::dbus {

bool answerProperties(Bus& bus, const Message& call, const PropertySet& properties) {
    if (call.isMethodCall(names::kProperties, "GetAll")) {
        Message reply = call.methodReturn();
        {
            Writer w = reply.writer();
            Writer map = w.array("{sv}");
            Reader r = call.reader();
            const std::string interface = r.string();
            if (!r.failed() && interface == properties.interface) {
                for (const std::string& name : properties.names) {
                    Writer entry = map.dictEntry();
                    entry.string(name);
                    properties.write(name, entry);
                }
            }
        }
        bus.send(reply);
        return true;
    }
    if (call.isMethodCall(names::kProperties, "Get")) {
        Reader r = call.reader();
        const std::string interface = r.string();
        const std::string name = r.string();
        const auto& names = properties.names;
        if (r.failed() || interface != properties.interface || std::find(names.begin(), names.end(), name) == names.end()) {
            bus.send(call.error(names::kErrorUnknownProperty, "no property " + name));
            return true;
        }
        Message reply = call.methodReturn();
        {
            Writer w = reply.writer();
            properties.write(name, w);
        }
        bus.send(reply);
        return true;
    }
    if (call.isMethodCall(names::kProperties, "Set")) {
        bus.send(call.error(names::kErrorPropertyReadOnly, "read-only"));
        return true;
    }
    return false;
}

}  // namespace host::dbus
