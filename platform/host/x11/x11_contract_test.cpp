// The X11 display against the contract every display back end keeps.
#include <X11/keysym.h>

#include <functional>
#include <utility>
#include <vector>

#include "host/contract/display_contract.h"
#include "host/x11/keyboard_map.h"
#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/x_server.h"
#include "host/x11/x11_display.h"

namespace host::x11::testing {
namespace {

class X11DisplayUnderTest : public contract::DisplayUnderTest {
public:
    Display& display() override { return display_; }

    void addForeignWindow(const std::string& className, const std::string& title, bool visible) override {
        WindowInfo info;
        info.className = className;
        info.title = title;
        info.rect = {0, 0, 40, 40};
        info.visible = visible;
        other_.windowCreated(nextForeign_++, info);
        other_.foreignWindowExists("", "");  // a round trip: the window exists now
    }
    void holdHotKeyElsewhere(unsigned modifiers, unsigned vk) override {
        xcb_grab_key(probe_.get(), 1, probe_.root(), modifierMaskOf(modifiers), probe_.keycode(keysymOfVirtualKey(vk)),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        probe_.sync();
    }
    void startTray() override { tray_ = startTray(server_.name(), probe_); }
    void stopTray() override { tray_.stop(); }
    std::size_t dockedIcons(std::size_t expected) override {
        std::size_t docked = 0;
        serveUntil(display_, [&] { return (docked = probe_.dockedIcons().size()) == expected; });
        return docked;
    }
    bool windowShownIs(WindowId id, bool expected) override {
        return serveUntil(display_, [&] { return probe_.viewable(display_.xWindowOf(id)) == expected; });
    }
    bool inputGrabbedIs(WindowId id, bool expected) override {
        const xcb_window_t window = display_.xWindowOf(id);
        return serveUntil(display_, [&] {
            return expected ? grabs_.inputGrabbedBy(window)
                            : !grabs_.keyboardGrabbedBy(window) && !grabs_.pointerGrabbedBy(window);
        });
    }
    // The X11 display shows pixels alone: a StatusNotifierItem host reads the program's menu from
    // the desktop layer, as the open menu's model (desktop/status_notifier_on_x_test).
    std::optional<std::vector<Label>> labelsReadFrom(WindowId) override { return std::nullopt; }
    void typeKey(WindowId focused, unsigned modifiers, unsigned vk) override {
        serveUntil(display_, [&] { return probe_.inputFocus() == display_.xWindowOf(focused); });
        std::vector<xcb_keysym_t> held;
        for (auto [bit, keysym] : {std::pair{ModControl, XK_Control_L}, std::pair{ModShift, XK_Shift_L},
                                   std::pair{ModAlt, XK_Alt_L}, std::pair{ModWin, XK_Super_L}})
            if (modifiers & bit) held.push_back(keysym);
        for (xcb_keysym_t keysym : held) probe_.key(keysym, true);
        probe_.tap(keysymOfVirtualKey(vk));
        for (auto keysym = held.rbegin(); keysym != held.rend(); ++keysym) probe_.key(*keysym, false);
    }
    void click(Point at, int button) override {
        probe_.moveTo(at);
        probe_.button(button, true);
        probe_.button(button, false);
    }
    void movePointer(Point to) override { probe_.moveTo(to); }
    void pressButton(Point at, int button, bool down) override {
        probe_.moveTo(at);
        probe_.button(button, down);
    }

private:
    // The member startTray() hides the namespace function of that name, so this overload forwards
    // to it by its qualified name.
    static ChildProcess startTray(const std::string& display, Probe& probe) { return testing::startTray(display, probe); }

    XServer server_;
    Probe probe_{server_.name()};
    GrabWatch grabs_{server_.name()};
    EventLoop loop_, otherLoop_;  // another program has a loop of its own
    X11Display display_{loop_, "harnolt", server_.name()};
    X11Display other_{otherLoop_, "other", server_.name()};
    ChildProcess tray_;
    WindowId nextForeign_ = 1;
};

using contract::DisplayContract;
INSTANTIATE_TEST_SUITE_P(Backends, DisplayContract,
                         ::testing::Values(contract::DisplayContractParam{
                             "x11", [] { return std::make_unique<X11DisplayUnderTest>(); }}),
                         contract::displayContractName);

}  // namespace
}  // namespace host::x11::testing
