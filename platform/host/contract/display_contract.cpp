#include "host/contract/display_contract.h"

namespace host::contract {

std::string displayContractName(const ::testing::TestParamInfo<DisplayContractParam>& info) { return info.param.name; }

Image solidImage(int width, int height, std::uint32_t argb) {
    return Image{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb)};
}

namespace {

constexpr unsigned kF12 = 0x7B;

WindowInfo windowInfo(const std::string& title, bool visible) {
    WindowInfo info;
    info.className = "ContractWindow";
    info.title = title;
    info.rect = {40, 30, 240, 130};
    info.clientRect = {43, 52, 237, 127};
    info.visible = visible;
    info.role = WindowRole::Dialog;
    return info;
}

TEST_P(DisplayContract, WindowsShowWhileVisible) {
    const WindowId id = 0x1234;
    display().windowCreated(id, windowInfo("Contract", false));
    EXPECT_TRUE(under->windowShownIs(id, false)) << "created hidden";
    display().windowChanged(id, windowInfo("Contract", true));
    display().present(id, Frame{solidImage(200, 100, 0xFF336699), {}});
    EXPECT_TRUE(under->windowShownIs(id, true));
    display().windowChanged(id, windowInfo("Contract", false));
    EXPECT_TRUE(under->windowShownIs(id, false));
    display().windowDestroyed(id);
}

TEST_P(DisplayContract, ForeignWindowsAreFoundByExactClassAndTitleHiddenOnesToo) {
    under->addForeignWindow("Tform1", "Harnolt", false);
    under->addForeignWindow("Other", "Shown", true);
    EXPECT_TRUE(display().foreignWindowExists("Tform1", "Harnolt"));
    EXPECT_TRUE(display().foreignWindowExists("Other", "Shown"));
    EXPECT_FALSE(display().foreignWindowExists("Tform1", "harnolt"));
    EXPECT_FALSE(display().foreignWindowExists("Tform", "Harnolt"));
    EXPECT_FALSE(display().foreignWindowExists("Other", "Harnolt"));
}

TEST_P(DisplayContract, HotKeyGrabIsRefusedWhileAnotherProgramHoldsIt) {
    const WindowId id = 0x2000;
    display().windowCreated(id, windowInfo("Grabber", false));
    EXPECT_TRUE(display().grabHotKey({id, 1, ModControl, kF12}));
    EXPECT_FALSE(display().grabHotKey({id, 2, ModControl, kF12})) << "held by this program already";
    display().releaseHotKey(id, 1);
    EXPECT_TRUE(display().grabHotKey({id, 2, ModControl, kF12})) << "free again after the release";
    display().releaseHotKey(id, 2);

    under->holdHotKeyElsewhere(ModControl | ModShift, kF12);
    EXPECT_FALSE(display().grabHotKey({id, 3, ModControl | ModShift, kF12}));
    EXPECT_TRUE(display().grabHotKey({id, 3, ModControl, kF12})) << "a refusal leaves no partial grab behind";
    display().releaseHotKey(id, 3);
    display().windowDestroyed(id);
}

TEST_P(DisplayContract, TrayIconsAreKeptAndDockedWheneverATrayRuns) {
    const WindowId id = 0x3000;
    display().windowCreated(id, windowInfo("Tray owner", false));
    TrayIcon icon{{solidImage(32, 32, 0xFFCC0000), solidImage(16, 16, 0xFFCC0000)}, "Tip"};

    under->stopTray();
    EXPECT_FALSE(display().addTrayIcon(id, 1, icon)) << "no tray runs";
    under->startTray();
    EXPECT_EQ(under->dockedIcons(1), 1u) << "the waiting icon docks when a tray appears";
    EXPECT_TRUE(display().modifyTrayIcon(id, 1, TrayIcon{icon.images, "Other tip"}));

    under->stopTray();
    under->startTray();
    EXPECT_EQ(under->dockedIcons(1), 1u) << "docked again after the tray restarted";

    EXPECT_TRUE(display().removeTrayIcon(id, 1));
    EXPECT_FALSE(display().removeTrayIcon(id, 1));
    EXPECT_FALSE(display().modifyTrayIcon(id, 1, icon));
    EXPECT_EQ(under->dockedIcons(0), 0u);
    display().windowDestroyed(id);
}

TEST_P(DisplayContract, WaitForInputEndsByItsDeadline) {
    const Millis start = display().now();
    auto event = display().nextInput(start + 30);
    EXPECT_FALSE(event) << "nothing happens on an idle desktop";
    EXPECT_GE(display().now(), start + 30);
    EXPECT_FALSE(display().nextInput(display().now())) << "a deadline already past is a poll";
}

}  // namespace
}  // namespace host::contract
