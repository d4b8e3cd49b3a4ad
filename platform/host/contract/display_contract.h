// What every Display back end must do, as one parameterised GoogleTest suite. A back end joins it
// with a factory for a fresh display and the desktop around it (another program's window and
// grab, a tray that starts and stops), then instantiates the suite:
//   INSTANTIATE_TEST_SUITE_P(Memory, DisplayContract, ::testing::Values(DisplayContractParam{"memory", factory}));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/display.h"

namespace host::contract {

class DisplayUnderTest {
public:
    virtual ~DisplayUnderTest() = default;
    virtual Display& display() = 0;
    // Another program on the same desktop.
    virtual void addForeignWindow(const std::string& className, const std::string& title, bool visible) = 0;
    virtual void holdHotKeyElsewhere(unsigned modifiers, unsigned vk) = 0;
    virtual void startTray() = 0;
    virtual void stopTray() = 0;
    // How many icons the running tray shows now; waits (bounded) for a real tray to settle on n.
    virtual std::size_t dockedIcons(std::size_t expected) = 0;
    // Whether the window's being shown on the desktop is as expected; a real display waits
    // (bounded) for it to get there.
    virtual bool windowShownIs(WindowId id, bool expected) = 0;
    // Whether this window of ours holds the pointer and the keyboard (as an open popup menu
    // does: expected true), or neither of them (false); a real display waits (bounded) for it.
    virtual bool inputGrabbedIs(WindowId id, bool expected) = 0;
    // What the desktop reads as shown in a window of ours through the display's label source;
    // nothing for a display that shows pixels alone to the desktop the contract runs on.
    virtual std::optional<std::vector<Label>> labelsReadFrom(WindowId id) = 0;

    // The user's hands, as the desktop's own devices make the input. A real display waits first
    // for what the user would: the window the program asked to be foreground having the focus.
    // Types the key (pressed, released) with these modifiers held, into that window of ours.
    virtual void typeKey(WindowId focused, unsigned modifiers, unsigned vk) = 0;
    // Moves the pointer to the screen point, then presses and releases the button there.
    virtual void click(Point at, int button) = 0;
    virtual void movePointer(Point to) = 0;
    // Moves the pointer to the screen point, then presses (down) or releases the button there.
    virtual void pressButton(Point at, int button, bool down) = 0;
};

struct DisplayContractParam {
    std::string name;
    std::function<std::unique_ptr<DisplayUnderTest>()> make;
    // A test's name in a listing: the back end's.
    friend void PrintTo(const DisplayContractParam& param, std::ostream* out) { *out << param.name; }
};

class DisplayContract : public ::testing::TestWithParam<DisplayContractParam> {
protected:
    void SetUp() override { under = GetParam().make(); }
    Display& display() { return under->display(); }
    std::unique_ptr<DisplayUnderTest> under;
};

std::string displayContractName(const ::testing::TestParamInfo<DisplayContractParam>& info);

// A small picture for icons and frames.
Image solidImage(int width, int height, std::uint32_t argb);

}  // namespace host::contract
