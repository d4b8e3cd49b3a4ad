// A hot key pressed through the desktop's own key binding, where no portal offers global
// shortcuts (GNOME 43 on Wayland): the desktop runs `harnolt-prefix --prefix P hotkey`, which
// calls the launcher of prefix P on the session bus, and the launcher hands the press on as if
// its own grab had heard it.
//
// The launcher owns a well-known name made from its prefix's folder, so two launchers of two
// prefixes never answer for each other. A press counts only from a caller of the launcher's own
// user (the bus daemon says whose a connection is) and only for a key the program has
// registered: the service looks the key up in what the desktop layer holds, so a key the program
// has unregistered makes nothing, and a press comes to the program as WM_HOTKEY with the
// registered identifier, where a program that ignores its key for now (Disable) ignores it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/dbus/bus.h"
#include "host/display.h"
#include "host/portal/hot_key_service_name.h"

namespace host::portal {

class HotKeyService {
public:
    // The registered hot key of this combination, if the program holds one.
    using Lookup = std::function<std::optional<HotKey>(unsigned modifiers, unsigned vk)>;
    using PressHandler = std::function<void(const HotKey& key)>;
    // nullptr, with the reason in *why, when the name cannot be had (another process of this
    // prefix owns it). Calls are accepted from connections of `owner` only.
    static std::unique_ptr<HotKeyService> offer(dbus::Bus& bus, const std::string& name, Lookup lookup,
                                                PressHandler onPress, std::string* why = nullptr,
                                                uid_t owner = getuid());
    ~HotKeyService();
    HotKeyService(const HotKeyService&) = delete;
    HotKeyService& operator=(const HotKeyService&) = delete;

    static constexpr const char* kPath = "/org/harnolt/HotKey";
    static constexpr const char* kInterface = "org.harnolt.HotKey";
    static constexpr const char* kNotRegistered = "org.harnolt.HotKey.Error.NotRegistered";
    static constexpr const char* kAccessDenied = dbus::PeerCheck::kAccessDenied;

private:
    HotKeyService(dbus::Bus& bus, std::string name, Lookup lookup, PressHandler onPress, uid_t owner);
    bool handle(const dbus::Message& call);

    dbus::Bus& bus_;
    std::string name_;
    Lookup lookup_;
    PressHandler onPress_;
    uid_t owner_;
};

// What a press through the service came to.
enum class PressOutcome { Delivered, NoLauncher, NotRegistered, Refused, Failed };
// Calls the launcher that owns `name` with a press of this key; waits for its answer (the bus
// daemon's and the launcher's: a launcher that hangs makes this fail after timeoutMs).
PressOutcome pressHotKey(dbus::Bus& bus, const std::string& name, unsigned modifiers, unsigned vk,
                         std::string* why = nullptr, int timeoutMs = 5000);

}  // namespace host::portal
