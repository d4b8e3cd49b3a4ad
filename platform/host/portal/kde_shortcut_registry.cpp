#include "host/dbus/protocol_names.h"
#include "host/portal/kde_shortcut_registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host::portal {

namespace names = dbus::names;

std::optional<bool> kdeShortcutHasKey(dbus::Bus& bus, const std::string& component, const std::string& shortcutId) {
    const std::string registry = bus.nameOwner(names::kGlobalAccel);
    if (registry.empty()) return std::nullopt;  // no KDE here (and none started by asking)

    // The action's id as KDE's own clients name it: component and action, each with its name
    // for people (which the lookup ignores).
    dbus::Message ask =
        dbus::Message::methodCall(registry, names::kGlobalAccelPath, names::kGlobalAccelInterface, "shortcut");
    ask.writer().strings({component, shortcutId, "", ""});
    const dbus::Message keys = bus.callAndWait(ask, kKdeRegistryAnswerMillis);
    if (keys.isError()) return std::nullopt;
    dbus::Reader r = keys.reader();
    const std::vector<std::int32_t> codes = r.int32s();
    if (r.failed() || codes.empty()) return std::nullopt;  // a shortcut it does not know; one without keys answers 0
    return std::any_of(codes.begin(), codes.end(), [](std::int32_t code) { return code != 0; });
}

}  // namespace host::portal
