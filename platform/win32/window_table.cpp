// The table of windows and classes (window_table.h).
#include "win32/window_table.h"

#include <algorithm>

#include "host/text.h"
#include "win32api/errors.h"
#include "win32/session.h"

namespace win32 {

Window* WindowTable::find(HWND handle) const {
    auto found = windows_.find(handle.value);
    return found == windows_.end() ? nullptr : found->second.get();
}

Window& WindowTable::add(std::unique_ptr<Window> window) {
    // The reference outlives the move below, because moving the pointer does not move the Window
    // it points to.
    Window& w = *window;
    windows_.emplace(w.handle.value, std::move(window));
    if (w.parent) {
        if (Window* p = find(w.parent)) p->children.push_back(w.handle);
    } else {
        topLevel_.push_back(w.handle);
    }
    return w;
}

void WindowTable::erase(HWND handle) {
    Window* w = find(handle);
    if (!w) return;
    // Clears the four special windows first, so none of them is left naming a window that is gone.
    for (HWND* held : {&focus_, &active_, &foreground_, &capture_}) {
        if (*held == handle) *held = nullptr;
    }
    if (w->parent) {
        if (Window* p = find(w->parent)) std::erase(p->children, handle);
    } else {
        std::erase(topLevel_, handle);
    }
    // Frees the Window. Any pointer to it that a caller still holds is dead from here on.
    windows_.erase(handle.value);
}

const WindowClass* WindowTable::findClass(const std::string& name) const {
    auto found = classes_.find(host::lowerAscii(name));
    return found == classes_.end() ? nullptr : &found->second;
}

void WindowTable::addClass(const std::string& name, const WindowClass& windowClass) {
    // Keeps the first entry, so adding the same name again changes nothing.
    classes_.try_emplace(host::lowerAscii(name), windowClass);
}

ATOM WindowTable::registerClass(const WindowClass& windowClass) {
    auto key = host::lowerAscii(windowClass.name);
    // A duplicate is turned away before the counter moves, so it uses up no atom.
    if (!classes_.try_emplace(key, windowClass).second) return 0;
    ATOM atom = nextAtom_++;
    atoms_[atom] = key;
    return atom;
}

bool WindowTable::unregisterClass(const std::string& name) {
    // Windows already made go on working, since each copied its class name and procedure at
    // creation.
    return classes_.erase(host::lowerAscii(name)) != 0;
}

std::string WindowTable::classNameOf(ATOM atom) const {
    auto found = atoms_.find(atom);
    // The name comes back in lower case, as it is the key of the class table.
    return found == atoms_.end() ? std::string() : found->second;
}

WindowTable& windowTable() { return session().windows(); }

Window* windowOf(HWND handle) {
    Window* w = windowTable().find(handle);
    if (!w) session().setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

}  // namespace win32
