// The scripted user: what a test's user does and checks, step by step, on the memory desktop.
//
//   user.pressTrayIcon(3, {100, 200}).chooseMenuItem("&Close");
//   user.at(50).clickButton("restart");
//   user.expect([](MemoryDisplay& d) { EXPECT_TRUE(d.findLabel("OK")); });
//
// Each step happens when the program next waits for input; at(t) holds the next step back until
// virtual time t. A step that cannot be done (no such button) fails the run with ScriptFailure.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/memory/memory_display.h"

namespace host {

class ScriptedUser {
public:
    explicit ScriptedUser(MemoryDisplay& display) : display_(display) {}

    // The next step waits until this virtual time.
    ScriptedUser& at(Millis time);

    // A key with modifiers (ModControl, ...): a grab of this program takes it as a hot key,
    // otherwise it goes to the focused window as a key press.
    ScriptedUser& pressKey(unsigned vk, unsigned modifiers = 0);
    ScriptedUser& pressHotKey(unsigned modifiers, unsigned vk) { return pressKey(vk, modifiers); }
    // A hot key event for a window without the grab check (a message another program caused).
    ScriptedUser& deliverHotKey(WindowId window, unsigned modifiers, unsigned vk);

    // Mouse activity over a tray icon: the pointer moves to `pointer`, then the notifications
    // for the press and release of the button (1 left, 2 middle, 3 right) are delivered.
    ScriptedUser& pressTrayIcon(int button, Point pointer);
    // One raw notification with this mouse message number, for the only tray icon of the program.
    ScriptedUser& trayNotification(unsigned mouseMessage, std::optional<Point> pointer = std::nullopt);

    ScriptedUser& click(Point screenPoint, int button = 1);
    // Clicks the centre of the labelled thing (button, menu item, ...) with this exact text.
    ScriptedUser& clickLabel(const std::string& text, int button = 1, const std::string& role = {});
    ScriptedUser& clickButton(const std::string& text) { return clickLabel(text, 1, "button"); }
    ScriptedUser& chooseMenuItem(const std::string& text, int button = 1) { return clickLabel(text, button, "menuitem"); }
    // The close box (or Alt+F4) of the topmost visible window.
    ScriptedUser& closeWindow();
    // A window manager moves or resizes the window with this title (frame included).
    ScriptedUser& moveWindow(const std::string& title, Rect to);
    // The connection to the display is lost.
    ScriptedUser& disconnect();

    // A check, or anything else, run with the desktop when the program next waits.
    ScriptedUser& expect(std::function<void(MemoryDisplay&)> check, std::string description = "check");
    ScriptedUser& run(std::function<void(MemoryDisplay&)> action, std::string description = "action") {
        return expect(std::move(action), std::move(description));
    }

private:
    ScriptedUser& add(std::string description, std::function<void(MemoryDisplay&)> action);

    MemoryDisplay& display_;
    std::optional<Millis> pendingAt_;
};

}  // namespace host
