/*
 * Checks the session decision over a table of null, empty and set values, and the trigger text
 * that shortcutTrigger makes of modifiers and a virtual key.
 */
#include "host/portal/session_type.h"

#include <gtest/gtest.h>

#include "host/portal/global_shortcuts.h"

namespace host::portal {
namespace {

struct SessionCase {
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
};

TEST(SessionType, AWaylandDisplayOrAWaylandSessionMeansWayland) {
    // An empty display counts as unset, while a set one wins even over a session type of x11.
    const SessionCase cases[] = {
        {nullptr, nullptr, false},     {"", "", false},          {nullptr, "x11", false},
        {nullptr, "tty", false},       {"wayland-0", nullptr, true}, {"wayland-0", "x11", true},
        {nullptr, "wayland", true},    {"", "wayland", true},    {nullptr, "Wayland-ish", false},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(std::string(c.waylandDisplay ? c.waylandDisplay : "(unset)") + " / " +
                     (c.sessionType ? c.sessionType : "(unset)"));
        EXPECT_EQ(isWaylandSession(c.waylandDisplay, c.sessionType), c.wayland);
    }
}

TEST(ShortcutTrigger, NamesModifiersInTheirOrderAndTheKeyAsItsKeysym) {
    EXPECT_EQ(shortcutTrigger(ModControl, 0x7B), "CTRL+F12");
    // The flags are given in another order than the text, which shows the order is fixed by the
    // function.
    EXPECT_EQ(shortcutTrigger(ModWin | ModShift | ModAlt | ModControl, 0x70), "CTRL+ALT+SHIFT+LOGO+F1");
    EXPECT_EQ(shortcutTrigger(0, 0x87), "F24");
    EXPECT_EQ(shortcutTrigger(ModAlt, 'K'), "ALT+k");
    EXPECT_EQ(shortcutTrigger(ModShift, '0'), "SHIFT+0");
    EXPECT_EQ(shortcutTrigger(ModControl, 0xBA), "") << "a key the text has no name for";
    // F1 is 0x70 and F24 is 0x87, so 0x88 is the first code past the function keys.
    EXPECT_EQ(shortcutTrigger(ModControl, 0x88), "");
}

}  // namespace
}  // namespace host::portal
