#include "host/dbus/protocol_names.h"
#include "host/dbus/desktop_notifications.h"

#include "host/dbus/bus.h"

namespace host::dbus {

bool DesktopNotifications::tell(const std::string& cause, const std::string& summary, const std::string& body) {
    if (!told_.insert(cause).second || !bus_.connected()) return false;
    Message notify = Message::methodCall(kName, names::kNotificationsPath, kName, "Notify");
    {
        Writer w = notify.writer();
        w.string(programName_).uint32(0).string("dialog-warning").string(summary).string(body);
        w.strings({});
        w.array("{sv}").close();  // no hints
        w.int32(-1);  // the server's own time on screen
    }
    // Sent, not called: nothing waits for the server's answer, and a server the desktop starts
    // on demand is started by the bus.
    dbus_message_set_no_reply(notify.get(), TRUE);
    bus_.send(notify);
    bus_.flush();
    return true;
}

}  // namespace host::dbus
