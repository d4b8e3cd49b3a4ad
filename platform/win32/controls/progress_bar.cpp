// The "msctls_progress32" class: a position within a range, shown as blocks in a sunken well.
// The position never leaves the range: setting or moving past an end stops there; stepping past
// one starts over from the other.
#include <algorithm>
#include <map>
#include <utility>

#include "win32/controls/progress_bar.h"

#include "win32api/user_controls.h"
#include "win32/controls/control_paint.h"
#include "win32api/def_window_proc.h"
#include "win32/frame.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

struct Progress : WindowPart {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
};

Progress& progressOf(HWND handle) { return classPartOf<Progress>(handle); }

int clampTo(const Progress& p, long long position) {
    return int(std::clamp<long long>(position, std::min(p.low, p.high), std::max(p.low, p.high)));
}

// A step past an end of the range starts over from the other end: past the maximum at
// low + (next - low) mod span, before the minimum as far before the maximum.
long long steppedOn(const Progress& p) {
    const long long low = std::min(p.low, p.high), high = std::max(p.low, p.high);
    const long long span = high - low, next = static_cast<long long>(p.position) + p.step;
    if (span == 0 || (next >= low && next <= high)) return next;
    const long long past = (next - low) % span;  // negative before the minimum
    return next > high ? low + past : high + past;
}

// Moves to a position (clamped) and answers the previous one.
LRESULT moveTo(HWND handle, long long position) {
    Progress& p = progressOf(handle);
    int previous = p.position;
    p.position = clampTo(p, position);
    if (p.position != previous) {
        InvalidateRect(handle, nullptr, FALSE);
        // As on Windows, the bar shows its new position at once: a program steps it in a loop of
        // work without returning to its message loop, and the user sees the work go on.
        if (isShown(handle)) presentTopLevel(topLevelOf(handle));
    }
    return previous;
}

LRESULT setRange(HWND handle, int low, int high) {
    Progress& p = progressOf(handle);
    LRESULT previous = LRESULT(MAKELONG(WORD(p.low), WORD(p.high)));
    p.low = low;
    p.high = high;
    p.position = clampTo(p, p.position);
    InvalidateRect(handle, nullptr, FALSE);
    return previous;
}

}  // namespace

LRESULT CALLBACK progressProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Progress& p = progressOf(handle);
    switch (message) {
        case PBM_SETRANGE:
            return setRange(handle, LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam)));
        case PBM_SETRANGE32:
            return setRange(handle, int(wParam), int(lParam));
        case PBM_GETRANGE:
            if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{p.low, p.high};
            return wParam ? p.low : p.high;
        case PBM_SETPOS:
            return moveTo(handle, int(wParam));
        case PBM_DELTAPOS:
            return moveTo(handle, static_cast<long long>(p.position) + int(wParam));
        case PBM_SETSTEP:
            return std::exchange(p.step, int(wParam));
        case PBM_STEPIT:
            return moveTo(handle, steppedOn(p));
        case PBM_GETPOS:
            return p.position;
        case WM_PAINT: {
            Progress shown = p;
            paintControl(handle, [&](paint::Canvas& canvas, const host::Rect& r) {
                paint::drawProgressBar(canvas, r, shown.position, shown.low, shown.high);
            });
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_QUERYLABELS:
            addLabel(handle, lParam, "progress", p.position);
            return 0;
        default:
            return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace win32
