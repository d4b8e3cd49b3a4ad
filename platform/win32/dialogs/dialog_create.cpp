// Dialogs from templates: dialog units from the template's font, the window around the template's
// client size, its place, the controls in template order, then WM_INITDIALOG.
#include "win32/dialogs/dialog_create.h"

#include <algorithm>
#include <string>

#include "win32api/user_controls.h"
#include "win32/device_context.h"
#include "win32/dialog_template.h"
#include "win32/dialogs/dialog_manager.h"
#include "win32/dialogs/dialog_table.h"
#include "win32api/errors.h"
#include "win32/resource_module.h"
#include "win32/session.h"

namespace win32 {
namespace {

// Dialog units to pixels, rounded half away from zero as MulDiv rounds, so a negative place
// mirrors a positive one.
int mulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so it cannot overflow, and half the divisor is added away
    // from zero before the truncating division. 7 units at base 6 over 4 give (42 + 2) / 4 = 11,
    // and -7 gives -11.
    long long n = static_cast<long long>(a) * b;
    return int((n >= 0 ? n + c / 2 : n - c / 2) / c);
}

// Base units of a template font, measured as Windows measures them: the average letter width
// and the line height of the face that draws it. A template without a font uses the system
// font's 8x16.
void baseUnits(const DialogTemplate& t, DialogData& d, paint::FontRequest& font) {
    if (!t.hasFont) {
        d.baseX = 8, d.baseY = 16;
        font = paint::dialogFont();
        return;
    }
    // A weight of 700 or more counts as bold; lighter weights are all drawn as regular.
    font = {t.typeface, paint::pointsToPixels(t.pointSize), t.weight >= 700};
    // A base unit of 0 would collapse every place and size to nothing, hence the minimum of 1.
    d.baseX = std::max(1, fontCache().averageCharWidth(font));
    d.baseY = std::max(1, fontCache().lineMetrics(font).height);
}

host::Rect toPixels(const DialogData& d, int x, int y, int cx, int cy) {
    // Sizes are converted by themselves, not as the difference of two edges, so equal controls
    // stay equal wherever they stand. With baseX 6, x 1 and cx 1 give left 2 and right 4;
    // converting the right edge 2 directly would give 3 and a narrower control.
    int left = mulDiv(x, d.baseX, 4), top = mulDiv(y, d.baseY, 8);
    return {left, top, left + mulDiv(cx, d.baseX, 4), top + mulDiv(cy, d.baseY, 8)};
}

std::string nameText(const TemplateName& name) {
    // An ordinal becomes text such as "#5", the usual way to write a number where a name is
    // expected.
    if (name.ordinal) return "#" + std::to_string(*name.ordinal);
    return name.text;
}

std::string controlClass(const TemplateName& name) {
    if (!name.ordinal) return name.text;
    switch (*name.ordinal) {
        case 0x0080: return "button";
        case 0x0081: return "edit";
        case 0x0082: return "static";
        case 0x0083: return "listbox";
        case 0x0084: return "scrollbar";
        case 0x0085: return "combobox";
        default: return "#" + std::to_string(*name.ordinal);
    }
}

// The window rectangle: centred on the screen when asked, or for an ownerless dialog the template
// leaves at 0,0; otherwise the client at the template's place in the owner's client area.
host::Rect placeDialog(const DialogTemplate& t, const host::Rect& client, HWND owner) {
    // The template gives the client size, so the frame is added around it to get the window size.
    FrameInsets f = frameInsets(t.style, t.exStyle);
    int width = client.width() + f.left + f.right, height = client.height() + f.top + f.bottom;
    if ((t.style & DS_CENTER) || (!owner && t.x == 0 && t.y == 0)) {
        host::Rect s = session().display().screen();
        int left = s.left + (s.width() - width) / 2, top = s.top + (s.height() - height) / 2;
        return {left, top, left + width, top + height};
    }
    // Without an owner the origin stays 0,0 and the template's place is a place on the screen.
    host::Point origin;
    if (Window* o = windowTable().find(owner)) origin = clientOriginOnScreen(*o);
    // The frame lies outside the place asked for: origin 100, client left 15 and a left frame of 3
    // put the window at 112 and its client area at 115.
    int left = origin.x + client.left - f.left, top = origin.y + client.top - f.top;
    return {left, top, left + width, top + height};
}

// The template's default push button, which DM_GETDEFID answers until DM_SETDEFID changes it;
// IDOK when it has none.
int templateDefaultId(const DialogTemplate& t) {
    for (const DialogItemTemplate& item : t.items)
        if (controlClass(item.windowClass) == "button" && (item.style & 0x0F) == BS_DEFPUSHBUTTON) return int(item.id);
    return IDOK;
}

bool createControls(HWND dialog, const DialogTemplate& t, const DialogData& d, HFONT font) {
    for (const DialogItemTemplate& item : t.items) {
        host::Rect r = toPixels(d, item.x, item.y, item.cx, item.cy);
        std::string cls = controlClass(item.windowClass), text = nameText(item.title);
        // A control without creation data gets a null pointer, not a pointer to nothing; otherwise
        // the bytes stay owned by the template.
        LPVOID data = item.extra.empty() ? nullptr : const_cast<std::uint8_t*>(item.extra.data());
        // WS_CHILD is added even if the template lacks it, and for a child window the menu
        // argument carries the control id.
        HWND control = createWindow(item.exStyle, cls.c_str(), text.c_str(), item.style | WS_CHILD, r.left, r.top,
                                    r.width(), r.height(), dialog, HMENU(item.id), session().instance(), data);
        if (!control) return false;
        // Controls get the font even when the template names none; the dialog itself gets
        // WM_SETFONT only when it does.
        sendMessage(control, WM_SETFONT, font.value, FALSE);
    }
    return true;
}

}  // namespace

std::span<const std::uint8_t> templateBytes(const void* dialogTemplate) {
    return {static_cast<const std::uint8_t*>(dialogTemplate), 0x10000};
}

std::span<const std::uint8_t> dialogResource(LPCSTR templateName) {
    auto bytes = resourceBytes(templateName, RT_DIALOG);
    if (bytes.empty()) session().setLastError(missingResourceError(RT_DIALOG));
    return bytes;
}

HWND createDialog(std::span<const std::uint8_t> bytes, HWND parent, DLGPROC proc, LPARAM initParam) {
    auto parsed = parseDialogTemplate(bytes);
    if (!parsed) {
        session().setLastError(1812);  // ERROR_RESOURCE_DATA_NOT_FOUND
        return nullptr;
    }
    const DialogTemplate& t = *parsed;
    DialogData data;
    paint::FontRequest fontRequest;
    baseUnits(t, data, fontRequest);
    HWND owner = parent ? topLevelOf(parent) : HWND{};
    host::Rect client = toPixels(data, t.x, t.y, t.cx, t.cy);
    host::Rect rect = placeDialog(t, client, owner);
    std::string cls = t.windowClass.empty() ? std::string(kDialogClass) : nameText(t.windowClass);
    DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    HWND dialog;
    {
        DialogTable::Creating creating(dialogTable(), data);
        dialog = createWindow(exStyle, cls.c_str(), t.title.c_str(), t.style & ~WS_VISIBLE, rect.left, rect.top,
                              rect.width(), rect.height(), owner, HMENU{}, session().instance(), nullptr);
    }
    if (!dialog) return nullptr;
    dialogTable().adopt(dialog, data);  // a class of the program's took nothing at WM_NCCREATE
    // The procedure is attached once the window is made, so it never sees WM_NCCREATE or
    // WM_CREATE; its first message is the template font's WM_SETFONT.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    HFONT font = fontHandle(fontRequest);
    if (t.hasFont) sendMessage(dialog, WM_SETFONT, font.value, FALSE);
    if (!createControls(dialog, t, data, font)) {
        destroyWindow(dialog);
        return nullptr;
    }
    // The template's default button stays the default while the focus visits other buttons:
    // once the focus leaves the push buttons, Enter presses it again. It is read from the
    // template: the procedure is asked nothing (DM_GETDEFID) before WM_INITDIALOG.
    if (DialogData* d = dialogOf(dialog); d && !d->defaultId) d->defaultId = templateDefaultId(t);
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT focus = sendMessage(dialog, WM_INITDIALOG, first.value, initParam);
    if (!windowTable().find(dialog)) return nullptr;
    if (focus && (first = GetNextDlgTabItem(dialog, nullptr, FALSE))) focusControl(dialog, first);
    DialogData* d = dialogOf(dialog);
    if ((t.style & WS_VISIBLE) && d && !d->ended) showDialog(dialog);
    return dialog;
}

void showDialog(HWND dialog) {
    // Activated and brought to the foreground as it shows, as the platform's dialogs are: the
    // activation messages come first.
    windowTable().setForeground(dialog);
    session().display().setForeground(dialog.value);
    activateTopLevel(dialog);
    if (windowTable().find(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
}

LRESULT CALLBACK dialogClassProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) dialogTable().windowCreated(handle);
    return DefDlgProcA(handle, message, wParam, lParam);
}

}  // namespace win32

using namespace win32;

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
    // Journaled before the null check, so a refused call is on record too.
    session().journal().call("CreateDialogIndirectParamA", instance, static_cast<const void*>(dialogTemplate), parent,
                             reinterpret_cast<const void*>(proc), initParam);
    if (!dialogTemplate) return nullptr;
    return createDialog(templateBytes(dialogTemplate), parent, proc, initParam);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
    session().journal().call("CreateDialogParamA", instance,
                             resourceNameArg(templateName), parent, reinterpret_cast<const void*>(proc), initParam);
    auto bytes = dialogResource(templateName);
    if (bytes.empty()) return nullptr;
    return createDialog(bytes, parent, proc, initParam);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    DialogData* d = dialogOf(dialog);
    // Right and bottom are converted as positions here, unlike in toPixels. With base units 8 and
    // 16, {4, 8, 8, 16} becomes {8, 16, 16, 32}.
    if (!d || !rect) return FALSE;
    *rect = {mulDiv(rect->left, d->baseX, 4), mulDiv(rect->top, d->baseY, 8), mulDiv(rect->right, d->baseX, 4),
             mulDiv(rect->bottom, d->baseY, 8)};
    return TRUE;
}
