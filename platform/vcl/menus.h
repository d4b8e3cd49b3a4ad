// Pop-up menus: TPopupMenu holds a tree of TMenuItem; Popup shows it with TrackPopupMenu.
#pragma once

#include <vector>

#include "vcl/classes.h"
#include <windows.h>

class TMenuItem : public TStreamedComponent {
public:
    explicit TMenuItem(TComponent* AOwner);

    // Shown as it is; "-" makes the item a separator line.
    AnsiString Caption;
    TNotifyEvent OnClick;

    // The identifier the item's menu command carries, unique in the run.
    unsigned Command() const { return command_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int Index) const { return items_.at(static_cast<std::size_t>(Index)); }
    void Add(TMenuItem* Item);
    // Runs OnClick, if any, with the item as the sender.
    void Click();
    // This item or one below it with the command, or null.
    TMenuItem* Find(unsigned ACommand);

    void ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published) override;

private:
    unsigned command_;
    std::vector<TMenuItem*> items_;  // owned by the form, as the description made them
};

class TPopupMenu : public TStreamedComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);

    TMenuItem* const Items;  // the root, whose children are the menu's items
    int DesignLeft = 0;      // where the designer shows the component; no effect at run time
    int DesignTop = 0;

    // Shows the menu with its top-left corner at the screen point and returns when it has closed.
    // A chosen item's OnClick runs afterwards, when its command reaches the command window.
    void Popup(int X, int Y);

    void ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published) override;
};

namespace vcl {

// Where pop-up menus send their commands: the application's hidden window, which hands itself
// over when it is made (with the first form's window) and clicks the chosen item when the
// command comes back. Until then a menu has nowhere to send a choice and does not show.
void SetMenuCommandWindow(HWND Window);

}  // namespace vcl
