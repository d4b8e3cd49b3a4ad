// Arguments of every shape for a method: the signatures a method does not take, generated from
// the one it does, and messages carrying a value of each type a signature names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dbus/bus.h"

namespace host::dbus::testing {

// The complete types of a signature, in order ("isvu" → i, s, v, u; "a(isvu)" → one).
std::vector<std::string> completeTypes(const std::string& signature);

// Signatures other than `right`: none at all, each of a pool of types alone (basic ones,
// variants, arrays, dicts, structs), `right` with each of its arguments replaced by each of the
// pool, with one more, and with its last one missing. Each once, in a stable order.
std::vector<std::string> wrongSignatures(const std::string& right);

// Appends one value of each complete type of the signature: numbers 1, text "x", the path "/x",
// a variant holding "x", arrays and dicts with one element, so that readers meet every level.
void appendValues(Message& message, const std::string& signature);
void appendValues(DBusMessageIter* into, const std::string& signature);

// A method an object exports, with the signature it takes.
struct ExportedMethod {
    std::string path;
    std::string interface;
    std::string member;
    std::string signature;
};
// Every method the tray icon's item and its menu answer, as the protocols define them.
std::vector<ExportedMethod> trayIconMethods();

struct WrongCall {
    std::string what;                 // "/path Member(signature)"
    std::shared_ptr<Message> answer;  // empty until it comes
};
// Calls every method with every signature it does not take; the answers come as `from` is served.
std::vector<WrongCall> callWithEveryWrongSignature(Bus& from, const std::string& destination,
                                                   const std::vector<ExportedMethod>& methods);
bool allAnswered(const std::vector<WrongCall>& calls);
// The calls answered otherwise than InvalidArgs, each with what it was answered.
std::vector<std::string> notInvalidArgs(const std::vector<WrongCall>& calls);

}  // namespace host::dbus::testing
