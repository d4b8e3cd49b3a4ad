// Renders a sample of each kind of thing the painter draws and keeps the pictures as PNG
// artifacts, to be looked at by a person; the checks only guard that they were written whole.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "win32/paint/classic_look.h"
#include "png/png_file.h"

namespace win32::paint {
namespace {

using namespace colours;
// None of the classic colours has this value, so unpainted areas stand out in the pictures.
constexpr Colour kDesktop = 0x008080;

// Chooses the output directory from the environment, or one under the system's temporary
// directory, and creates it if needed. A failure to create it throws and so fails the test.
std::filesystem::path artifactsDir() {
    const char* env = std::getenv("HARNOLT_ARTIFACTS");
    // The null check must come before the dereference. A variable set to an empty string counts as
    // unset.
    std::filesystem::path dir = env && *env ? std::filesystem::path(env)
                                            : std::filesystem::temp_directory_path() / "harnolt-artifacts";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the picture, reads it back and compares the pixels, so a truncated or lossy file fails. A
// failed ASSERT returns only from this function; the calling test goes on to its next picture.
void save(const host::Image& image, const std::string& name) {
    auto path = (artifactsDir() / name).string();
    std::string error;
    ASSERT_TRUE(png::savePng(image, path, &error)) << error;
    auto back = png::loadPng(path);
    ASSERT_TRUE(back) << path;
    EXPECT_EQ(back->pixels, image.pixels) << path;
    std::cout << "[ artifact ] " << path << "\n";
}

// A 16x16 program icon: a small grey monitor with a navy screen, on transparency (painted on a
// key colour that is then cleared).
host::Image programIcon() {
    // The key must differ from the colours painted below, or those parts of the icon would turn
    // transparent too.
    constexpr Colour kKey = 0xFF00FF;
    Canvas icon(16, 16, kKey);
    icon.fillRect({1, 1, 15, 12}, ButtonFace);
    icon.frameRect({1, 1, 15, 12}, DarkShadow);
    icon.fillRect({3, 3, 13, 10}, Highlight);
    icon.fillRect({6, 12, 10, 14}, ButtonShadow);
    icon.hline(3, 13, 14, DarkShadow);
    host::Image image = icon.takeImage();
    // The mask leaves out the alpha byte, so the key matches whatever alpha the canvas stored.
    // Zero clears colour and alpha together.
    for (auto& p : image.pixels)
        if ((p & 0xFFFFFF) == kKey) p = 0;
    return image;
}

class SampleRender : public ::testing::Test {
protected:
    FontCache fonts;

    // The dialog-like window with its top-left corner at a place.
    static host::Rect dialogRect(host::Point at) {
        // Wrapping a client at the origin puts the window's corner at negative coordinates.
        // Subtracting that corner in the shift lands it on `at`: with a left of -3 and at.x of 20,
        // the window moves by 23.
        host::Rect window = windowRectForClient({0, 0, 280, 104});
        return offset(window, at.x - window.left, at.y - window.top);
    }

    host::Rect drawDialog(Canvas& canvas, host::Point at, const host::Image& icon) {
        host::Rect window = dialogRect(at);
        FrameParts parts = drawWindowFrame(canvas, fonts, window, {.title = "Sample", .smallIcon = &icon});
        // Moves the origin to the client's corner until the function returns, so the controls
        // below use client coordinates. It needs a name, as an unnamed temporary would end with
        // its own statement.
        CanvasScope inside(canvas, parts.client);
        drawStaticText(canvas, fonts, {11, 11, 269, 27}, "Removing the program from this computer...");
        drawProgressBar(canvas, {11, 32, 269, 48}, 60);
        // The client is 280 by 104, so ending at 269 and 93 leaves 11-pixel margins. Both buttons
        // are 75 by 23, with 6 pixels between them.
        drawPushButton(canvas, fonts, {194, 70, 269, 93}, "restart", {.isDefault = true, .focused = true});
        drawPushButton(canvas, fonts, {113, 70, 188, 93}, "&Cancel", {});
        return window;
    }

    MenuLayout drawMenu(Canvas& canvas, host::Point at) {
        return drawPopupMenu(canvas, fonts, at,
                             {{.text = "&Disable", .highlighted = true}, {.text = "", .separator = true}, {.text = "&Close"}});
    }

    host::Rect drawErrorBox(Canvas& canvas, host::Point at) {
        MessageBoxLook look{.text = "Error in looking for Browse file", .icon = StockIcon::Error};
        // Sizes run from the inside out: the text decides the body, the body is the client, and
        // the frame goes around it. The same layout is then used for painting.
        MessageBoxLayout layout = layoutMessageBox(fonts, look);
        host::Rect window = windowRectForClient({0, 0, layout.width, layout.height});
        window = offset(window, at.x - window.left, at.y - window.top);
        FrameParts parts = drawWindowFrame(canvas, fonts, window, {.title = "Error"});
        CanvasScope inside(canvas, parts.client);
        drawMessageBox(canvas, fonts, look, layout);
        return window;
    }
};

TEST_F(SampleRender, DialogMenuAndMessageBox) {
    host::Image icon = programIcon();

    Canvas dialog(dialogRect({0, 0}).width(), dialogRect({0, 0}).height(), kDesktop);
    drawDialog(dialog, {0, 0}, icon);
    save(dialog.image(), "paint_sample_dialog.png");

    // Measures the items that drawMenu paints. Their texts and separators must stay the same in
    // both places, or the canvas will not fit the menu.
    MenuLayout menuLayout = layoutPopupMenu(fonts, {{.text = "&Disable"}, {.text = "", .separator = true}, {.text = "&Close"}});
    Canvas menu(menuLayout.width, menuLayout.height, kDesktop);
    drawMenu(menu, {0, 0});
    save(menu.image(), "paint_sample_menu.png");

    MessageBoxLook look{.text = "Error in looking for Browse file", .icon = StockIcon::Error};
    MessageBoxLayout boxLayout = layoutMessageBox(fonts, look);
    // The canvas is exactly as big as the window, so the picture has no margin. drawErrorBox lays
    // out its own copy of the message, which must match this one.
    host::Rect boxWindow = windowRectForClient({0, 0, boxLayout.width, boxLayout.height});
    Canvas box(boxWindow.width(), boxWindow.height(), kDesktop);
    drawErrorBox(box, {0, 0});
    save(box.image(), "paint_sample_message_box.png");

    // All three on one desktop, the menu opened over the dialog.
    Canvas desktop(640, 300, kDesktop);
    // Painting order is stacking order, so the dialog comes first. Its returned rectangle is in
    // desktop coordinates and places the menu over it and the message box 20 pixels to its right.
    host::Rect d = drawDialog(desktop, {20, 20}, icon);
    drawMenu(desktop, {d.left + 60, d.top + 70});
    drawErrorBox(desktop, {d.right + 20, 40});
    save(desktop.image(), "paint_sample_desktop.png");
}

}  // namespace
}  // namespace win32::paint
