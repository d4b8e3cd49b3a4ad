#include "host/memory/scripted_user.h"

namespace host {

ScriptedUser& ScriptedUser::add(std::string description, Where where, std::function<void(MemoryDisplay&)> action) {
    std::string file = where.file_name();
    // With no slash in the name, the search gives npos, and adding 1 wraps to 0, which keeps the
    // whole name. The description ends up like "press key 13 (some_test.cpp:42)", so a failure can
    // point to the call that made the step.
    file = file.substr(file.find_last_of('/') + 1);
    description += " (" + file + ":" + std::to_string(where.line()) + ")";
    display_.addStep(ScriptStep{pendingAt_, std::move(description), std::move(action)});
    // Without this, each later step would also carry the time.
    pendingAt_.reset();
    return *this;
}

ScriptedUser& ScriptedUser::at(Millis time) {
    // A second call before any step is added replaces the first time.
    pendingAt_ = time;
    return *this;
}

namespace {
// A press and the release that ends it: a key, a button.
void queuePressAndRelease(MemoryDisplay& d, const InputEvent& press) {
    d.queueInput(press);
    d.queueInput(press.released());
}
}  // namespace

ScriptedUser& ScriptedUser::pressKey(unsigned vk, unsigned modifiers, Where where) {
    return add("press key " + std::to_string(vk), where, [vk, modifiers](MemoryDisplay& d) {
        if (auto key = d.grabbed(modifiers, vk)) {
            d.queueInput(InputEvent::hotKeyPressed(*key));
            return;
        }
        queuePressAndRelease(d, InputEvent::keyDown(vk, modifiers));
    });
}

namespace {
MemoryDisplay::TrayView onlyTrayIcon(MemoryDisplay& d) {
    // Only docked icons count, so this also fails, with 0 found, while no tray runs, even if the
    // program keeps an icon.
    auto icons = d.trayIcons();
    if (icons.size() != 1) throw ScriptFailure("expected one tray icon, found " + std::to_string(icons.size()));
    return icons.front();
}

// The pointer moves to the point, then the button goes down and up there.
void queueClick(MemoryDisplay& d, Point at, int button) {
    d.setPointer(at);
    queuePressAndRelease(d, InputEvent::buttonDown(button, at));
}

// The pointer event on a tray icon that Windows reports with this mouse message; nothing for a
// number no pointer makes.
std::optional<InputEvent> trayEvent(const MemoryDisplay::TrayView& icon, unsigned mouseMessage, Point at) {
    const TrayIconRef ref{icon.window, icon.id};
    if (mouseMessage == 0x200) return InputEvent::pointerMove(at, ref);
    if (mouseMessage < 0x201 || mouseMessage > 0x209) return std::nullopt;
    const unsigned offset = (mouseMessage - 0x201) % 3;
    const int button = mouseMessage < 0x204 ? 1 : mouseMessage < 0x207 ? 3 : 2;
    return offset == 0   ? InputEvent::buttonDown(button, at, ref)
           : offset == 1 ? InputEvent::buttonUp(button, at, ref)
                         : InputEvent::buttonDoubleClick(button, at, ref);
}
}  // namespace

ScriptedUser& ScriptedUser::pressTrayIcon(int button, Point pointer, Where where) {
    return add("press button on the tray icon", where, [button, pointer](MemoryDisplay& d) {
        const auto icon = onlyTrayIcon(d);
        d.setPointer(pointer);
        unsigned down = button == 1 ? 0x201 : button == 2 ? 0x207 : 0x204;
        queuePressAndRelease(d, *trayEvent(icon, down, pointer));
    });
}

ScriptedUser& ScriptedUser::trayNotification(unsigned mouseMessage, std::optional<Point> pointer, Where where) {
    return add("tray notification " + std::to_string(mouseMessage), where, [=](MemoryDisplay& d) {
        const auto icon = onlyTrayIcon(d);
        // Without a point, the pointer stays where earlier steps left it, and the event reports
        // that place.
        if (pointer) d.setPointer(*pointer);
        auto event = trayEvent(icon, mouseMessage, d.pointer());
        if (!event) throw ScriptFailure("no pointer event on a tray icon makes " + std::to_string(mouseMessage));
        d.queueInput(*event);
    });
}

ScriptedUser& ScriptedUser::leaveTrayIcon(Where where) {
    return add("the pointer leaves the tray icon", where, [](MemoryDisplay& d) {
        const auto icon = onlyTrayIcon(d);
        d.queueInput(InputEvent::pointerLeave(d.pointer(), TrayIconRef{icon.window, icon.id}));
    });
}

ScriptedUser& ScriptedUser::click(Point at, int button, Where where) {
    return add("click", where, [at, button](MemoryDisplay& d) { queueClick(d, at, button); });
}

ScriptedUser& ScriptedUser::movePointer(Point to, Where where) {
    return add("move the pointer", where, [to](MemoryDisplay& d) {
        d.setPointer(to);
        d.queueInput(InputEvent::pointerMove(to));
    });
}

ScriptedUser& ScriptedUser::clickLabel(const std::string& text, int button, const std::string& role, Where where) {
    return add("click \"" + text + "\"", where, [text, button, role](MemoryDisplay& d) {
        // Searched when the step runs, so the label may belong to a window that did not exist when
        // the script was written. The click lands in the middle of its rectangle.
        auto label = d.findLabel(text, role);
        if (!label) throw ScriptFailure("nothing labelled \"" + text + "\" is shown");
        queueClick(d, label->rect.centre(), button);
    });
}

ScriptedUser& ScriptedUser::moveWindow(const std::string& title, Rect to, Where where) {
    return add("a window manager places \"" + title + "\"", where, [title, to](MemoryDisplay& d) {
        const auto* view = d.findVisible(title);
        if (!view) throw ScriptFailure("no window titled \"" + title + "\" is shown");
        const InputEvent placed = InputEvent::configured(view->id, to);
        d.windowChanged(view->id, [&] { WindowInfo info = view->info; info.rect = to; return info; }());
        d.queueInput(placed);
    });
}

ScriptedUser& ScriptedUser::disconnect(Where where) {
    return add("the display goes away", where, [](MemoryDisplay& d) {
        d.queueInput(InputEvent::disconnected());
    });
}

ScriptedUser& ScriptedUser::closeWindow(Where where) {
    return add("close the window", where, [](MemoryDisplay& d) {
        const auto* top = d.topmostVisible();
        if (!top) throw ScriptFailure("no window is shown to close");
        d.queueInput(InputEvent::closeRequest(top->id));
    });
}

ScriptedUser& ScriptedUser::expect(std::function<void(MemoryDisplay&)> check, std::string description, Where where) {
    // The check takes its turn like any other step, so it sees the desktop once the program has
    // come back to wait after the step before it.
    return add(std::move(description), where, std::move(check));
}

}  // namespace host
