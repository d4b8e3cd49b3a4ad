// The "static" class: a line or block of text on the dialog face, left, centred or right.
#include "win32/controls/static_text.h"

#include "win32api/user_controls.h"
#include "win32/controls/control_paint.h"
#include "win32api/def_window_proc.h"
#include "win32/paint/classic_look.h"

namespace win32 {

LRESULT CALLBACK staticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowTable().find(handle);
    if (!w) return 0;
    switch (message) {
        case WM_PAINT: {
            DWORD kind = w->style & 0x1F;
            paint::Align align = kind == SS_CENTER ? paint::Align::Centre
                                 : kind == SS_RIGHT ? paint::Align::Right
                                                    : paint::Align::Left;
            std::string text = w->text;
            bool enabled = !(w->style & WS_DISABLED);
            paintControl(handle, [&](paint::Canvas& canvas, const host::Rect& r) {
                canvas.fillRect(r, paint::colours::ButtonFace);
                paint::drawStaticText(canvas, fontCache(), r, text, align, enabled);
            });
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_QUERYLABELS:
            addLabel(handle, lParam, "static");
            return 0;
        default:
            // WM_SETTEXT keeps the text and invalidates with erase, so the new text shows.
            return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace win32
