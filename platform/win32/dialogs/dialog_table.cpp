#include "win32/dialogs/dialog_table.h"

#include "win32/session.h"

namespace win32 {

DialogTable& dialogTable() { return session().dialogs(); }

DialogData* DialogTable::find(HWND dialog) {
    Window* w = windowTable().find(dialog);
    return w ? findPart<DialogData>(w->classPart) : nullptr;
}

DialogTable::Creating::Creating(DialogTable& table, const DialogData& data)
    : table_(table), outer_(std::move(table.creating_)) {
    table_.creating_ = data;
}

// A dialog still waiting for its own window gets its pending data back.
DialogTable::Creating::~Creating() { table_.creating_ = std::move(outer_); }

void DialogTable::windowCreated(HWND dialog) {
    Window* w = windowTable().find(dialog);
    if (!w) return;
    w->classPart = std::make_unique<DialogData>(creating_.value_or(DialogData{}));
    creating_.reset();  // taken: a window the dialog procedure makes meanwhile is a plain one
}

void DialogTable::adopt(HWND dialog, const DialogData& data) {
    Window* w = windowTable().find(dialog);
    if (w && !w->classPart) w->classPart = std::make_unique<DialogData>(data);
}

void DialogTable::windowDestroyed(HWND dialog) {
    Window* w = windowTable().find(dialog);
    if (w && findPart<DialogData>(w->classPart)) w->classPart.reset();
}

}  // namespace win32
