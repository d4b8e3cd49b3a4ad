#include "host/contract/display_contract.h"

#include <functional>
#include <optional>

namespace host::contract {

std::string displayContractName(const ::testing::TestParamInfo<DisplayContractParam>& info) { return info.param.name; }

Image solidImage(int width, int height, std::uint32_t argb) {
    // Both sides are widened before multiplying, so a large image does not overflow int.
    return Image{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb)};
}

namespace {

constexpr unsigned kF12 = 0x7B;

WindowInfo windowInfo(const std::string& title, bool visible) {
    WindowInfo info;
    info.className = "ContractWindow";
    info.title = title;
    info.rect = {40, 30, 240, 130};
    // The client area leaves 22 pixels at the top and 3 on the other sides, as a title bar and
    // borders would. The frame presented for such a window covers the whole rectangle instead: 240
    // - 40 = 200 wide, 130 - 30 = 100 high.
    info.clientRect = {43, 52, 237, 127};
    info.visible = visible;
    info.role = WindowRole::Dialog;
    return info;
}

// Two windows of ours side by side, shown, for input to land on.
struct TwoWindows {
    static constexpr WindowId left = 0x4000, right = 0x4001;
    // The gap from x = 240 to 300 keeps the windows apart, so a point hits at most one of them.
    static constexpr Rect leftRect{40, 30, 240, 130}, rightRect{300, 30, 500, 130};
};

// The ASSERT at the end leaves just this function when it fails, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop their own test too.
void showWindow(DisplayUnderTest& under, WindowId id, const std::string& title, Rect rect) {
    WindowInfo info = windowInfo(title, true);
    info.rect = info.clientRect = rect;
    under.display().windowCreated(id, info);
    under.display().present(id, Frame{solidImage(rect.width(), rect.height(), 0xFF336699)});
    ASSERT_TRUE(under.windowShownIs(id, true)) << title;
}

// The next input that matches, passing over what comes before it (activation, the pointer's
// moves, the modifier keys' own presses); nothing once a generous while has passed on the
// display's clock.
std::optional<InputEvent> nextInputThat(Display& display, const std::function<bool(const InputEvent&)>& match) {
    // One deadline covers the whole search, so a stream of events that do not match cannot prolong
    // it. Those events are consumed and lost to later calls.
    const Millis deadline = display.now() + 15000;
    while (display.now() < deadline)
        if (std::optional<InputEvent> event = display.nextInput(deadline); event && match(*event)) return event;
    return std::nullopt;
}

std::optional<InputEvent> nextOf(Display& display, InputEvent::Kind kind) {
    return nextInputThat(display, [kind](const InputEvent& e) { return e.kind() == kind; });
}

TEST_P(DisplayContract, WindowsShowWhileVisible) {
    // Window ids are picked by the caller, not handed out by the display, so a fixed number will
    // do.
    const WindowId id = 0x1234;
    display().windowCreated(id, windowInfo("Contract", false));
    EXPECT_TRUE(under->windowShownIs(id, false)) << "created hidden";
    display().windowChanged(id, windowInfo("Contract", true));
    display().present(id, Frame{solidImage(200, 100, 0xFF336699)});
    EXPECT_TRUE(under->windowShownIs(id, true));
    display().windowChanged(id, windowInfo("Contract", false));
    EXPECT_TRUE(under->windowShownIs(id, false));
    display().windowDestroyed(id);
}

TEST_P(DisplayContract, ForeignWindowsAreFoundByClassAndTitleWithoutRegardToCaseHiddenOnesToo) {
    under->addForeignWindow("Tform1", "Harnolt", false);
    under->addForeignWindow("Other", "Shown", true);
    EXPECT_TRUE(display().foreignWindowExists("Tform1", "Harnolt"));
    EXPECT_TRUE(display().foreignWindowExists("Other", "Shown"));
    EXPECT_TRUE(display().foreignWindowExists("TFORM1", "harnolt"));
    EXPECT_FALSE(display().foreignWindowExists("Tform1", "Harnol"));
    EXPECT_FALSE(display().foreignWindowExists("Tform", "Harnolt"));
    EXPECT_FALSE(display().foreignWindowExists("Other", "Harnolt"));
}

TEST_P(DisplayContract, HotKeyGrabIsRefusedWhileAnotherProgramHoldsIt) {
    const WindowId id = 0x2000;
    display().windowCreated(id, windowInfo("Grabber", false));
    EXPECT_TRUE(display().grabHotKey({id, 1, ModControl, kF12}));
    // Another id does not help: the key combination itself is what is taken.
    EXPECT_FALSE(display().grabHotKey({id, 2, ModControl, kF12})) << "held by this program already";
    display().releaseHotKey(id, 1);
    EXPECT_TRUE(display().grabHotKey({id, 2, ModControl, kF12})) << "free again after the release";
    display().releaseHotKey(id, 2);

    under->holdHotKeyElsewhere(ModControl | ModShift, kF12);
    EXPECT_FALSE(display().grabHotKey({id, 3, ModControl | ModShift, kF12}));
    // Reuses id 3 from the refused call, so a refusal that had kept the id would show here.
    EXPECT_TRUE(display().grabHotKey({id, 3, ModControl, kF12})) << "a refusal leaves no partial grab behind";
    display().releaseHotKey(id, 3);
    display().windowDestroyed(id);
}

// What the desktop layer asks of a display when it chooses a route: why a grab was refused, and
// whether a tray is there to dock icons.
TEST_P(DisplayContract, AGrabSaysWhyItWasRefusedAndTheTrayWhetherItRuns) {
    const WindowId id = 0x2800;
    display().windowCreated(id, windowInfo("Grabber", false));
    EXPECT_EQ(display().grabHotKeyFor({id, 1, ModControl, kF12}), HotKeyGrab::Taken);
    EXPECT_EQ(display().grabHotKeyFor({id, 2, ModControl, kF12}), HotKeyGrab::AlreadyOurs);
    under->holdHotKeyElsewhere(ModControl | ModAlt, kF12);
    EXPECT_EQ(display().grabHotKeyFor({id, 3, ModControl | ModAlt, kF12}), HotKeyGrab::HeldElsewhere);
    display().releaseHotKey(id, 1);

    // A tray's leaving reaches a real display a moment after its process ended.
    const auto trayRunsSettlesOn = [&](bool runs) {
        for (int turn = 0; turn < 100 && display().trayRuns() != runs; ++turn) display().nextInput(display().now() + 20);
        return display().trayRuns() == runs;
    };
    under->stopTray();
    EXPECT_TRUE(trayRunsSettlesOn(false));
    under->startTray();
    EXPECT_TRUE(trayRunsSettlesOn(true));
    display().windowDestroyed(id);
}

TEST_P(DisplayContract, TrayIconsAreKeptAndDockedWheneverATrayRuns) {
    const WindowId id = 0x3000;
    display().windowCreated(id, windowInfo("Tray owner", false));
    TrayIcon icon{{solidImage(32, 32, 0xFFCC0000), solidImage(16, 16, 0xFFCC0000)}, "Tip"};

    under->stopTray();
    // False says the icon is not docked now, yet the display keeps it and docks it by itself once
    // a tray starts.
    EXPECT_FALSE(display().addTrayIcon(id, 1, icon)) << "no tray runs";
    under->startTray();
    EXPECT_EQ(under->dockedIcons(1), 1u) << "the waiting icon docks when a tray appears";
    EXPECT_TRUE(display().modifyTrayIcon(id, 1, TrayIcon{icon.images, "Other tip"}));

    under->stopTray();
    under->startTray();
    EXPECT_EQ(under->dockedIcons(1), 1u) << "docked again after the tray restarted";

    EXPECT_TRUE(display().removeTrayIcon(id, 1));
    EXPECT_FALSE(display().removeTrayIcon(id, 1));
    // After the removal the icon is unknown, so changing it fails instead of adding it anew.
    EXPECT_FALSE(display().modifyTrayIcon(id, 1, icon));
    EXPECT_EQ(under->dockedIcons(0), 0u);
    display().windowDestroyed(id);
}

// A key with no grab comes to the program as its virtual key, with the modifiers held, pressed
// then released (a held modifier key's own press may come before it).
TEST_P(DisplayContract, KeysComeAsVirtualKeysWithTheModifiersHeld) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Keys", TwoWindows::leftRect));
    display().setForeground(TwoWindows::left);
    const struct {
        unsigned modifiers;
        unsigned vk;
    } keys[] = {
        {0, 'N'}, {ModShift, 'N'}, {ModControl | ModAlt, 'K'}, {ModShift, 0x74 /* F5 */}, {ModWin, 0x0D /* Return */},
        {0, 0x1B /* Escape */},
    };
    for (const auto& key : keys) {
        const std::string name = hotKeyName(key.modifiers, key.vk);
        under->typeKey(TwoWindows::left, key.modifiers, key.vk);
        auto down = nextInputThat(display(), [&](const InputEvent& e) {
            return (e.kind() == InputEvent::Kind::KeyDown || e.kind() == InputEvent::Kind::KeyUp) && e.vk() == key.vk;
        });
        ASSERT_TRUE(down) << name;
        EXPECT_EQ(down->kind(), InputEvent::Kind::KeyDown) << name;
        EXPECT_EQ(down->modifiers(), key.modifiers) << name;
        auto up = nextInputThat(display(), [&](const InputEvent& e) { return e.vk() == key.vk; });
        ASSERT_TRUE(up) << name;
        EXPECT_EQ(up->kind(), InputEvent::Kind::KeyUp) << name;
    }
}

// A press and its release name the button, the screen point and the window of ours under it;
// the display knows the pointer is there.
TEST_P(DisplayContract, ButtonsNameTheButtonThePointAndTheWindowHit) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Left", TwoWindows::leftRect));
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::right, "Right", TwoWindows::rightRect));
    const struct {
        Point at;
        int button;
        WindowId hit;
    } clicks[] = {
        {{100, 80}, 1, TwoWindows::left}, {{420, 60}, 3, TwoWindows::right}, {{60, 120}, 2, TwoWindows::left},
        {{499, 129}, 1, TwoWindows::right},
    };
    for (const auto& click : clicks) {
        const std::string where = "button " + std::to_string(click.button) + " at " + std::to_string(click.at.x) +
                                  "," + std::to_string(click.at.y);
        under->click(click.at, click.button);
        for (InputEvent::Kind kind : {InputEvent::Kind::ButtonDown, InputEvent::Kind::ButtonUp}) {
            auto event = nextInputThat(display(), [](const InputEvent& e) {
                return e.kind() == InputEvent::Kind::ButtonDown || e.kind() == InputEvent::Kind::ButtonUp ||
                       e.kind() == InputEvent::Kind::ButtonDoubleClick;
            });
            ASSERT_TRUE(event) << where;
            EXPECT_EQ(event->kind(), kind) << where;
            EXPECT_EQ(event->button(), click.button) << where;
            EXPECT_EQ(event->at(), click.at) << where;
            EXPECT_EQ(event->window(), click.hit) << where;
            EXPECT_FALSE(event->onTrayIcon()) << where;
        }
        EXPECT_EQ(display().pointer(), click.at) << where;
    }
}

// The pointer moving over our windows: each move names the point and the window under it.
TEST_P(DisplayContract, PointerMovesNameThePointAndTheWindowUnderIt) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Left", TwoWindows::leftRect));
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::right, "Right", TwoWindows::rightRect));
    const struct {
        Point to;
        WindowId under;
    } moves[] = {
        {{100, 80}, TwoWindows::left}, {{420, 60}, TwoWindows::right}, {{310, 125}, TwoWindows::right},
        {{40, 30}, TwoWindows::left},
    };
    for (const auto& move : moves) {
        const std::string where = std::to_string(move.to.x) + "," + std::to_string(move.to.y);
        under->movePointer(move.to);
        auto event = nextOf(display(), InputEvent::Kind::PointerMove);
        ASSERT_TRUE(event) << where;
        EXPECT_EQ(event->at(), move.to) << where;
        EXPECT_EQ(event->window(), move.under) << where;
        EXPECT_FALSE(event->onTrayIcon()) << where;
        EXPECT_EQ(display().pointer(), move.to) << where;
    }
}

// The screen holds every point a window of ours can be placed at: a click on the last pixel of
// its last row is reported there, on the window placed in that corner.
TEST_P(DisplayContract, ScreenIsTheAreaInputIsReportedIn) {
    const Rect screen = display().screen();
    ASSERT_GT(screen.width(), 0);
    ASSERT_GT(screen.height(), 0);
    EXPECT_EQ(display().screen(), screen) << "the same on every call";
    const Rect corner{screen.right - 120, screen.bottom - 80, screen.right, screen.bottom};
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Corner", corner));
    const Point last{screen.right - 1, screen.bottom - 1};
    under->click(last, 1);
    auto press = nextOf(display(), InputEvent::Kind::ButtonDown);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->at(), last);
    EXPECT_EQ(press->window(), TwoWindows::left);
}

// An open popup holds the input: a press outside every window of ours comes to the program (it
// closes the menu), until the grab is released.
TEST_P(DisplayContract, APopupHoldsTheInputUntilReleased) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Owner", TwoWindows::leftRect));
    const WindowId popup = 0x4100;
    WindowInfo menu = windowInfo("", true);
    menu.role = WindowRole::PopupMenu;
    menu.rect = menu.clientRect = {300, 200, 400, 260};
    display().windowCreated(popup, menu);
    display().present(popup, Frame{solidImage(100, 60, 0xFFEEEEEE)});
    ASSERT_TRUE(under->windowShownIs(popup, true));
    EXPECT_TRUE(under->inputGrabbedIs(popup, false)) << "shown without a grab";

    display().grabInput(popup);
    EXPECT_TRUE(under->inputGrabbedIs(popup, true));
    const Point outside{600, 500};
    under->click(outside, 1);
    auto press = nextInputThat(display(), [](const InputEvent& e) {
        return e.kind() == InputEvent::Kind::ButtonDown || e.kind() == InputEvent::Kind::ButtonDoubleClick;
    });
    ASSERT_TRUE(press) << "a press outside our windows while the popup holds the input";
    EXPECT_EQ(press->at(), outside);
    EXPECT_EQ(press->window(), 0u) << "none of our windows was hit";

    display().grabInput(0);
    EXPECT_TRUE(under->inputGrabbedIs(popup, false)) << "released";
    display().windowDestroyed(popup);
}

// A desktop without a window manager that moves windows leaves the drag with the program: the
// pointer's moves, also off our windows, and the release still come to it.
TEST_P(DisplayContract, WithoutAWindowManagerTheProgramKeepsTheDrag) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Dragged", TwoWindows::leftRect));
    EXPECT_FALSE(display().dragByWindowManager(0x7777, {50, 35}, 1)) << "no such window";
    const Point caption{100, 40}, away{700, 500};
    under->pressButton(caption, 1, true);
    ASSERT_TRUE(nextOf(display(), InputEvent::Kind::ButtonDown));
    EXPECT_FALSE(display().dragByWindowManager(TwoWindows::left, caption, 1));
    under->movePointer(away);
    auto move = nextOf(display(), InputEvent::Kind::PointerMove);
    ASSERT_TRUE(move) << "the drag's move off our windows";
    EXPECT_EQ(move->at(), away);
    under->pressButton(away, 1, false);
    auto release = nextOf(display(), InputEvent::Kind::ButtonUp);
    ASSERT_TRUE(release) << "the release is not lost to a manager that is not there";
    EXPECT_EQ(release->at(), away);
    EXPECT_EQ(release->button(), 1);
}

// A display that reads what windows show asks the source it was given last, for the window it
// reads; without a source a window shows nothing to read.
TEST_P(DisplayContract, LabelsAreReadFromTheSourceSetLast) {
    ASSERT_NO_FATAL_FAILURE(showWindow(*under, TwoWindows::left, "Labelled", TwoWindows::leftRect));
    if (!under->labelsReadFrom(TwoWindows::left))
        GTEST_SKIP() << GetParam().name << " shows pixels alone on the contract's desktop";
    EXPECT_TRUE(under->labelsReadFrom(TwoWindows::left)->empty()) << "no source yet";

    std::vector<WindowId> asked;
    auto source = [&asked](const char* text) {
        return [&asked, text](WindowId id) {
            asked.push_back(id);
            return std::vector<Label>{Label{"button", text, {50, 40, 120, 60}}};
        };
    };
    display().setLabelSource(source("&First"));
    display().setLabelSource(source("&Close"));
    auto labels = under->labelsReadFrom(TwoWindows::left);
    ASSERT_TRUE(labels);
    ASSERT_EQ(labels->size(), 1u);
    EXPECT_EQ((*labels)[0].text, "&Close");
    EXPECT_EQ((*labels)[0].role, "button");
    ASSERT_FALSE(asked.empty());
    for (WindowId id : asked) EXPECT_EQ(id, TwoWindows::left);

    display().setLabelSource({});
    EXPECT_TRUE(under->labelsReadFrom(TwoWindows::left)->empty()) << "the source taken away";
}

TEST_P(DisplayContract, WaitForInputEndsByItsDeadline) {
    const Millis start = display().now();
    auto event = display().nextInput(start + 30);
    EXPECT_FALSE(event) << "nothing happens on an idle desktop";
    // The wait may run over but must not end early, measured on the display's own clock.
    EXPECT_GE(display().now(), start + 30);
    EXPECT_FALSE(display().nextInput(display().now())) << "a deadline already past is a poll";
}

}  // namespace
}  // namespace host::contract
