// The scripted user: what a test's user does and checks, step by step, on the memory desktop.
//
//   user.pressTrayIcon(3, {100, 200}).chooseMenuItem("&Close");
//   user.at(50).clickButton("restart");
//   user.expect([](MemoryDisplay& d) { EXPECT_TRUE(d.findLabel("OK")); });
//
// Each step happens when the program next waits for input; at(t) holds the next step back until
// virtual time t. A step that cannot be done (no such button) fails the run with ScriptFailure.
// Each step remembers the test line that added it, so a run that ends before a step can name it.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>

#include "host/memory/memory_display.h"

namespace host {

class ScriptedUser {
public:
    using Where = std::source_location;

    explicit ScriptedUser(MemoryDisplay& display) : display_(display) {}

    // The next step waits until this virtual time.
    ScriptedUser& at(Millis time);

    // A key with modifiers (ModControl, ...): a grab of this program takes it as a hot key,
    // otherwise it goes to the focused window as a key press.
    ScriptedUser& pressKey(unsigned vk, unsigned modifiers = 0, Where where = Where::current());
    ScriptedUser& pressHotKey(unsigned modifiers, unsigned vk, Where where = Where::current()) {
        return pressKey(vk, modifiers, where);
    }

    // Mouse activity over a tray icon: the pointer moves to `pointer`, then the notifications
    // for the press and release of the button (1 left, 2 middle, 3 right) are delivered.
    ScriptedUser& pressTrayIcon(int button, Point pointer, Where where = Where::current());
    // One raw notification with this mouse message number, for the only tray icon of the program.
    ScriptedUser& trayNotification(unsigned mouseMessage, std::optional<Point> pointer = std::nullopt,
                                   Where where = Where::current());

    // The pointer leaves the only tray icon of the program (it stays where it was last put).
    ScriptedUser& leaveTrayIcon(Where where = Where::current());

    ScriptedUser& click(Point screenPoint, int button = 1, Where where = Where::current());
    // The pointer moves to a screen point, over a window of the program or not.
    ScriptedUser& movePointer(Point to, Where where = Where::current());
    // Clicks the centre of the labelled thing (button, menu item, ...) with this exact text.
    ScriptedUser& clickLabel(const std::string& text, int button = 1, const std::string& role = {},
                             Where where = Where::current());
    ScriptedUser& clickButton(const std::string& text, Where where = Where::current()) {
        return clickLabel(text, 1, "button", where);
    }
    ScriptedUser& chooseMenuItem(const std::string& text, int button = 1, Where where = Where::current()) {
        return clickLabel(text, button, "menuitem", where);
    }
    // The close box (or Alt+F4) of the topmost visible window.
    ScriptedUser& closeWindow(Where where = Where::current());
    // A window manager moves or resizes the window with this title (frame included).
    ScriptedUser& moveWindow(const std::string& title, Rect to, Where where = Where::current());
    // The connection to the display is lost.
    ScriptedUser& disconnect(Where where = Where::current());

    // A check, or anything else, run with the desktop when the program next waits.
    ScriptedUser& expect(std::function<void(MemoryDisplay&)> check, std::string description = "check",
                         Where where = Where::current());
    ScriptedUser& run(std::function<void(MemoryDisplay&)> action, std::string description = "action",
                      Where where = Where::current()) {
        return expect(std::move(action), std::move(description), where);
    }

private:
    ScriptedUser& add(std::string description, Where where, std::function<void(MemoryDisplay&)> action);

    MemoryDisplay& display_;
    std::optional<Millis> pendingAt_;
};

}  // namespace host
