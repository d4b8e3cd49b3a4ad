// KDE Plasma 5.27's portal answers a shortcut bound even when kglobalaccel, the desktop's shortcut
// registry, gave its keys to another shortcut that held them first; the registry itself tells.
#pragma once

#include <optional>
#include <string>

#include "host/dbus/bus.h"

namespace host::portal {

// Whether kglobalaccel gives this shortcut of this component a key: false when it holds the
// shortcut with none. Nothing when kglobalaccel is not on the bus (asked of the bus daemon alone,
// so a desktop without it never waits), knows no such shortcut, or does not answer in time.
std::optional<bool> kdeShortcutHasKey(dbus::Bus& bus, const std::string& component, const std::string& shortcutId);

// The registry answers from memory: a short bound keeps a stuck one from holding up the display.
constexpr int kKdeRegistryAnswerMillis = 2000;

}  // namespace host::portal
