// org.freedesktop.DBus.Properties for an object of ours: Get and GetAll answered from one
// function that writes a property's value; every property is read-only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/dbus/bus.h"

namespace host::dbus {

struct PropertySet {
    std::string interface;
    std::vector<std::string> names;
    // Appends the named property's value to `into` as one variant.
    std::function<void(const std::string& name, Writer& into)> write;
};

// Answers the call when it is a Properties call (true), else leaves it (false).
bool answerProperties(Bus& bus, const Message& call, const PropertySet& properties);

}  // namespace host::dbus
