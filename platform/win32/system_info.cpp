// The pointer and the system metrics.
#include "win32/session.h"
#include "win32/window.h"

using namespace win32;

BOOL GetCursorPos(LPPOINT point) {
    session().journal().call("GetCursorPos");
    if (!point) return FALSE;
    host::Point p = session().display().pointer();
    *point = POINT{p.x, p.y};
    return TRUE;
}

int GetSystemMetrics(int index) {
    session().journal().call("GetSystemMetrics", index);
    host::Rect screen = session().display().screen();
    switch (index) {
        case SM_CXSCREEN: return screen.width();
        case SM_CYSCREEN: return screen.height();
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYCAPTION: return 18;
        default: return 0;
    }
}
