// A fresh X server, a probe client and the display under test for every test.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include <memory>

#include "host/dbus/testing/session_bus.h"
#include "host/x11/testing/x_server.h"
#include "host/x11/x11_display.h"

namespace host::x11::testing {

class X11Test : public ::testing::Test {
protected:
    // An X11 session, whatever session runs the tests: hot keys are grabs here, never the portal.
    X11Test() : probe(server.name()), display(loop, "harnolt", server.name()) {
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
    }

    // A top-level window described as win32 would describe it.
    static WindowInfo windowInfo(const std::string& title, Rect rect, bool visible = true) {
        WindowInfo info;
        info.className = "TForm1";
        info.title = title;
        info.rect = rect;
        info.clientRect = rect;
        info.visible = visible;
        return info;
    }
    static Image solid(int width, int height, uint32_t argb) {
        return Image{width, height, std::vector<uint32_t>(std::size_t(width) * std::size_t(height), argb)};
    }
    // Everything the display sent so far has been done by the server (it made a round trip).
    void settleDisplay() { display.foreignWindowExists("", ""); }

    // No session bus unless a test gives one: a desktop's StatusNotifierWatcher would take the
    // tray icons the XEmbed tests expect.
    dbus::testing::SessionBusAddress noSessionBus{""};
    XServer server;
    Probe probe;
    EventLoop loop;  // the program's one wait, as main owns it
    X11Display display;
};

}  // namespace host::x11::testing
