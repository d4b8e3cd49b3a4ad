// The names the desktop's D-Bus protocols fix: services, object paths, interfaces and errors, each
// spelled here once for every side that speaks them (the program's items, portal client and hot
// key service, and the stand-ins the tests run).
#pragma once

namespace host::dbus::names {

// The bus daemon and the standard interfaces.
inline constexpr char kBus[] = "org.freedesktop.DBus";
inline constexpr char kBusPath[] = "/org/freedesktop/DBus";
inline constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
inline constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
inline constexpr char kErrorFailed[] = "org.freedesktop.DBus.Error.Failed";
inline constexpr char kErrorInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr char kErrorAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr char kErrorUnknownProperty[] = "org.freedesktop.DBus.Error.UnknownProperty";
inline constexpr char kErrorPropertyReadOnly[] = "org.freedesktop.DBus.Error.PropertyReadOnly";

// StatusNotifierItem (KDE's names, which every watcher answers to) and its dbusmenu menu.
inline constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
inline constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
inline constexpr char kItem[] = "org.kde.StatusNotifierItem";
inline constexpr char kItemPath[] = "/StatusNotifierItem";
inline constexpr char kItemMenuPath[] = "/StatusNotifierItem/Menu";
inline constexpr char kItemNamePrefix[] = "org.freedesktop.StatusNotifierItem-";  // then PID-N
inline constexpr char kMenu[] = "com.canonical.dbusmenu";

// Desktop notifications.
inline constexpr char kNotifications[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";

// The desktop portal's frontend, and the backend interfaces behind it.
inline constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kGlobalShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr char kRequest[] = "org.freedesktop.portal.Request";
inline constexpr char kSession[] = "org.freedesktop.portal.Session";
inline constexpr char kImplGlobalShortcuts[] = "org.freedesktop.impl.portal.GlobalShortcuts";
inline constexpr char kImplSession[] = "org.freedesktop.impl.portal.Session";

// KDE's shortcut registry.
inline constexpr char kGlobalAccel[] = "org.kde.kglobalaccel";
inline constexpr char kGlobalAccelPath[] = "/kglobalaccel";
inline constexpr char kGlobalAccelInterface[] = "org.kde.KGlobalAccel";

}  // namespace host::dbus::names
