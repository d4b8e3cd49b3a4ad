// The methods an exported object answers, each with the one signature it takes: a call whose
// arguments are anything else is answered InvalidArgs before a handler reads a byte of it, so
// what a handler reads is what it expects (its readers still refuse anything else cleanly).
//
// Every object answers org.freedesktop.DBus.Introspectable (Introspect, no arguments; libdbus
// answers it), and those that say so org.freedesktop.DBus.Properties (Get ss, GetAll s, Set ssv):
// those are checked too.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "host/dbus/bus.h"

namespace host::dbus {

struct Method {
    const char* interface;
    const char* member;
    const char* signature;  // of the arguments, as libdbus writes it ("ii", "a(isvu)", "")
};

class MethodTable {
public:
    // withProperties: the object answers org.freedesktop.DBus.Properties too.
    explicit MethodTable(std::initializer_list<Method> methods, bool withProperties = false);
    // A call of a method here (or of Properties or Introspectable) whose signature differs:
    // answered InvalidArgs, and true. Anything else is left to the handler (false).
    bool refuseWrongArguments(Bus& bus, const Message& call) const;
    // The signature a method of this table (or a common one) takes; null when it is none of them.
    const char* signatureOf(const std::string& interface, const std::string& member) const;

private:
    std::vector<Method> methods_;
    bool withProperties_;
};

}  // namespace host::dbus
