// A top-level window's frame as the display shows it (frame.cpp): the window tree painted into
// its pixels with the non-client frame around them. Which windows draw a caption, and where its
// close box is, live here too, so what is drawn and what the input router hits agree.
#pragma once

#include <optional>
#include <vector>

#include "host/display.h"
#include "host/label.h"
#include "win32/window_calls.h"

namespace win32 {

// The top-level window whose tree is being painted into its frame right now, if any.
struct FrameComposition {
    HWND composing;
};

// Paints the window tree of a top-level window into its frame and hands it to the display.
void presentTopLevel(HWND topLevel);

bool hasCaption(const Window& w);
// The close box of a captioned top-level window, in screen coordinates.
std::optional<host::Rect> closeBoxOnScreen(const Window& w);
// What a user could point at in a visible top-level window, in screen coordinates: what its
// windows answer to WM_QUERYLABELS, then the close box. Asked for by the memory desktop alone.
std::vector<host::Label> labelsOf(HWND topLevel);
// The caption bar of a captioned top-level window (its close box included), in screen coordinates.
std::optional<host::Rect> captionOnScreen(const Window& w);
// Forgets the pixels kept for a top-level window that is going away.
void forgetFrame(HWND topLevel);

}  // namespace win32
