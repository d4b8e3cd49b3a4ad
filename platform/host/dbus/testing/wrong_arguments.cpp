#include "host/dbus/protocol_names.h"
#include "host/dbus/testing/wrong_arguments.h"

#include <algorithm>
#include <new>

namespace host::dbus::testing {
namespace {

const char* const kPool[] = {"y", "b", "n", "q", "i", "u", "x", "t", "d", "s", "o", "g",
                             "v", "ai", "as", "ay", "a{sv}", "a{is}", "(i)", "(isvu)", "a(isvu)",
                             "aai", "a(ia{sv})", "(sa(iiay)ss)"};

void ok(dbus_bool_t done) {
    if (!done) throw std::bad_alloc();
}

void append(DBusMessageIter* into, DBusSignatureIter* type) {
    const int t = dbus_signature_iter_get_current_type(type);
    if (dbus_type_is_basic(t)) {
        const unsigned char byte = 1;
        const dbus_uint16_t n16 = 1;
        const dbus_uint32_t n32 = 1;  // also a boolean's TRUE
        const dbus_uint64_t n64 = 1;
        const double real = 1.0;
        const char* text = t == DBUS_TYPE_OBJECT_PATH ? "/x" : t == DBUS_TYPE_SIGNATURE ? "i" : "x";
        const void* value = &n32;
        if (t == DBUS_TYPE_BYTE) value = &byte;
        else if (t == DBUS_TYPE_INT16 || t == DBUS_TYPE_UINT16) value = &n16;
        else if (t == DBUS_TYPE_INT64 || t == DBUS_TYPE_UINT64) value = &n64;
        else if (t == DBUS_TYPE_DOUBLE) value = &real;
        else if (t == DBUS_TYPE_STRING || t == DBUS_TYPE_OBJECT_PATH || t == DBUS_TYPE_SIGNATURE) value = &text;
        ok(dbus_message_iter_append_basic(into, t, value));
        return;
    }
    DBusMessageIter inner;
    if (t == DBUS_TYPE_VARIANT) {
        ok(dbus_message_iter_open_container(into, t, "s", &inner));
        const char* text = "x";
        ok(dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &text));
        ok(dbus_message_iter_close_container(into, &inner));
        return;
    }
    DBusSignatureIter element;
    dbus_signature_iter_recurse(type, &element);
    char* elementSignature = t == DBUS_TYPE_ARRAY ? dbus_signature_iter_get_signature(&element) : nullptr;
    ok(dbus_message_iter_open_container(into, t, elementSignature, &inner));
    dbus_free(elementSignature);
    if (t == DBUS_TYPE_ARRAY) {
        append(&inner, &element);
    } else {  // a struct or a dict entry: each member
        do append(&inner, &element);
        while (dbus_signature_iter_next(&element));
    }
    ok(dbus_message_iter_close_container(into, &inner));
}

}  // namespace

std::vector<std::string> completeTypes(const std::string& signature) {
    std::vector<std::string> types;
    if (signature.empty()) return types;
    DBusSignatureIter it;
    dbus_signature_iter_init(&it, signature.c_str());
    do {
        char* one = dbus_signature_iter_get_signature(&it);
        types.emplace_back(one);
        dbus_free(one);
    } while (dbus_signature_iter_next(&it));
    return types;
}

std::vector<std::string> wrongSignatures(const std::string& right) {
    const std::vector<std::string> types = completeTypes(right);
    const auto join = [](const std::vector<std::string>& parts) {
        std::string s;
        for (const std::string& p : parts) s += p;
        return s;
    };
    std::vector<std::string> out{""};
    for (const char* t : kPool) out.push_back(t);
    for (std::size_t k = 0; k < types.size(); ++k)
        for (const char* t : kPool) {
            std::vector<std::string> changed = types;
            changed[k] = t;
            out.push_back(join(changed));
        }
    out.push_back(right + "i");
    out.push_back(right + "s");
    if (!types.empty()) out.push_back(join({types.begin(), types.end() - 1}));
    std::vector<std::string> unique;
    for (const std::string& s : out)
        if (s != right && std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
    return unique;
}

void appendValues(Message& message, const std::string& signature) {
    DBusMessageIter args;
    dbus_message_iter_init_append(message.get(), &args);
    appendValues(&args, signature);
}

void appendValues(DBusMessageIter* into, const std::string& signature) {
    for (const std::string& type : completeTypes(signature)) {
        DBusSignatureIter it;
        dbus_signature_iter_init(&it, type.c_str());
        append(into, &it);
    }
}

std::vector<ExportedMethod> trayIconMethods() {
    const std::string item = names::kItemPath, menu = names::kItemMenuPath;
    const std::string sni = names::kItem, dbusmenu = names::kMenu;
    std::vector<ExportedMethod> methods = {
        {item, sni, "Activate", "ii"}, {item, sni, "SecondaryActivate", "ii"}, {item, sni, "ContextMenu", "ii"},
        {item, sni, "Scroll", "is"}, {item, sni, "ProvideXdgActivationToken", "s"},
        {menu, dbusmenu, "GetLayout", "iias"}, {menu, dbusmenu, "GetGroupProperties", "aias"},
        {menu, dbusmenu, "GetProperty", "is"}, {menu, dbusmenu, "Event", "isvu"},
        {menu, dbusmenu, "EventGroup", "a(isvu)"}, {menu, dbusmenu, "AboutToShow", "i"},
        {menu, dbusmenu, "AboutToShowGroup", "ai"},
    };
    for (const std::string& path : {item, menu}) {
        methods.push_back({path, names::kProperties, "Get", "ss"});
        methods.push_back({path, names::kProperties, "GetAll", "s"});
        methods.push_back({path, names::kProperties, "Set", "ssv"});
        methods.push_back({path, names::kIntrospectable, "Introspect", ""});
    }
    return methods;
}

std::vector<WrongCall> callWithEveryWrongSignature(Bus& from, const std::string& destination,
                                                   const std::vector<ExportedMethod>& methods) {
    std::vector<WrongCall> calls;
    for (const ExportedMethod& m : methods)
        for (const std::string& signature : wrongSignatures(m.signature)) {
            Message call = Message::methodCall(destination, m.path, m.interface, m.member);
            appendValues(call, signature);
            auto answer = std::make_shared<Message>();
            from.call(call, [answer](const Message& reply) { *answer = reply; });
            calls.push_back({m.path + " " + m.member + "(" + signature + ")", answer});
        }
    return calls;
}

bool allAnswered(const std::vector<WrongCall>& calls) {
    return std::all_of(calls.begin(), calls.end(), [](const WrongCall& c) { return bool(*c.answer); });
}

std::vector<std::string> notInvalidArgs(const std::vector<WrongCall>& calls) {
    std::vector<std::string> wrong;
    for (const WrongCall& c : calls)
        if (c.answer->errorName() != DBUS_ERROR_INVALID_ARGS) wrong.push_back(c.what + " → " + c.answer->errorName());
    return wrong;
}

}  // namespace host::dbus::testing
