#include "vcl/menus.h"

#include "vcl/form_description.h"
#include "classlib/run.h"
#include "vcl/run_state.h"

namespace {

vcl::MenuCommands& menuRun() { return vcl::run().menus; }

}  // namespace

void vcl::SetMenuCommandWindow(HWND Window) { menuRun().commandWindow = Window; }

TMenuItem::TMenuItem(TComponent* AOwner) : TStreamedComponent(AOwner), command_(menuRun().nextCommand++) {}

void TMenuItem::Add(TMenuItem* Item) { items_.push_back(Item); }

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TMenuItem* TMenuItem::Find(unsigned ACommand) {
    if (command_ == ACommand) return this;
    for (TMenuItem* item : items_)
        if (TMenuItem* found = item->Find(ACommand)) return found;
    return nullptr;
}

void TMenuItem::ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published) {
    using Kind = vcl::DfmValue::Kind;
    if (Name == "Caption" && Value.kind == Kind::String) Caption = Value.text;
    else if (Name == "OnClick" && Value.kind == Kind::Identifier) OnClick = Published.FindMethod(Value.text);
    else TStreamedComponent::ReadProperty(Name, Value, Published);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TStreamedComponent(AOwner), Items(new TMenuItem(this)) {}

void TPopupMenu::ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published) {
    using Kind = vcl::DfmValue::Kind;
    if (Name == "Left" && Value.kind == Kind::Integer) DesignLeft = static_cast<int>(Value.integer);
    else if (Name == "Top" && Value.kind == Kind::Integer) DesignTop = static_cast<int>(Value.integer);
    else TStreamedComponent::ReadProperty(Name, Value, Published);
}

void TPopupMenu::Popup(int X, int Y) {
    classlib::journalCall("TPopupMenu.Popup", X, Y);
    // The menu is made afresh each time, so it shows the captions as they are now.
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < Items->Count(); ++i) {
        TMenuItem* item = Items->Items(i);
        if (item->Caption == "-") AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuA(menu, MF_STRING, item->Command(), item->Caption.c_str());
    }
    // The choice comes back as WM_COMMAND to the command window, which clicks the item.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, X, Y, 0, menuRun().commandWindow, nullptr);
    DestroyMenu(menu);
}
