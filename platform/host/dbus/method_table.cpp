#include "host/dbus/protocol_names.h"
#include "host/dbus/method_table.h"

#include <iterator>

namespace host::dbus {
namespace {

constexpr Method kIntrospectable[] = {{names::kIntrospectable, "Introspect", ""}};
constexpr Method kProperties[] = {
    {names::kProperties, "Get", "ss"},
    {names::kProperties, "GetAll", "s"},
    {names::kProperties, "Set", "ssv"},
};

const char* find(const Method* begin, const Method* end, const std::string& interface, const std::string& member) {
    for (const Method* m = begin; m != end; ++m)
        if (interface == m->interface && member == m->member) return m->signature;
    return nullptr;
}

}  // namespace

MethodTable::MethodTable(std::initializer_list<Method> methods, bool withProperties)
    : methods_(methods), withProperties_(withProperties) {}

const char* MethodTable::signatureOf(const std::string& interface, const std::string& member) const {
    if (const char* s = find(methods_.data(), methods_.data() + methods_.size(), interface, member)) return s;
    if (withProperties_)
        if (const char* s = find(std::begin(kProperties), std::end(kProperties), interface, member)) return s;
    return find(std::begin(kIntrospectable), std::end(kIntrospectable), interface, member);
}

bool MethodTable::refuseWrongArguments(Bus& bus, const Message& call) const {
    if (dbus_message_get_type(call.get()) != DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
    const char* expected = signatureOf(call.interface(), call.member());
    if (!expected) return false;
    const std::string signature = call.signature();
    if (signature == expected) return false;
    if (!call.noReplyExpected())
        bus.send(call.error(DBUS_ERROR_INVALID_ARGS, call.member() + " takes (" + expected + "), not (" + signature + ")"));
    return true;
}

}  // namespace host::dbus
