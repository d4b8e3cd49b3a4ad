// The pointer and the system metrics.
#include "win32api/system_info.h"

#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32api/user_windows.h"

using namespace win32;

// The call is journalled before the null check, so a refused call is recorded too.
BOOL GetCursorPos(LPPOINT point) {
    session().journal().call("GetCursorPos");
    if (!point) return FALSE;
    host::Point p = session().display().pointer();
    *point = POINT{p.x, p.y};
    return TRUE;
}

// The screen size is asked of the display at each call. Width and height of an icon share one
// value, as icons are square; an index without a case gives 0.
int GetSystemMetrics(int index) {
    using namespace paint::metrics;
    session().journal().call("GetSystemMetrics", index);
    host::Rect screen = session().display().screen();
    switch (index) {
        case SM_CXSCREEN: return screen.width();
        case SM_CYSCREEN: return screen.height();
        case SM_CXICON:
        case SM_CYICON: return Icon;
        case SM_CXSMICON:
        case SM_CYSMICON: return SmallIcon;
        case SM_CYCAPTION: return CaptionArea;
        default: return 0;
    }
}
