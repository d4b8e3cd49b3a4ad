/*
 * Hands a template's data to the window being created through one pending slot, which
 * windowCreated empties and nested Creating scopes save and restore.
 */
#include "win32/dialogs/dialog_table.h"

#include "win32/session.h"

namespace win32 {

DialogTable& dialogTable() { return session().state<DialogTable>(); }

DialogData* DialogTable::find(HWND dialog) {
    auto found = byWindow_.find(dialog.value);
    return found != byWindow_.end() ? &found->second : nullptr;
}

DialogTable::Creating::Creating(DialogTable& table, const DialogData& data)
    : table_(table), outer_(std::move(table.creating_)) {
    table_.creating_ = data;
}

// A dialog still waiting for its own window gets its pending data back.
DialogTable::Creating::~Creating() { table_.creating_ = std::move(outer_); }

void DialogTable::windowCreated(HWND dialog) {
    if (!dialog) return;
    byWindow_[dialog.value] = creating_.value_or(DialogData{});
    creating_.reset();  // taken: a window the dialog procedure makes meanwhile is a plain one
}

void DialogTable::adopt(HWND dialog, const DialogData& data) {
    // try_emplace leaves existing data alone, so a window that took its data at creation keeps it.
    if (dialog) byWindow_.try_emplace(dialog.value, data);
}

void DialogTable::windowDestroyed(HWND dialog) { byWindow_.erase(dialog.value); }

}  // namespace win32
