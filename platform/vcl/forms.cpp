#include "vcl/forms.h"

#include <cctype>

#include "vcl/form_description.h"
#include "vcl/menus.h"
#include "vcl/run_state.h"
#include "classlib/run.h"

namespace vcl {

RunState::RunState() : application(std::make_unique<TApplication>()) {}

RunState::~RunState() {
    // The program's form variables go back to null while the forms still exist, so none of them is
    // left pointing at a freed form.
    for (auto& reset : variableResets) reset();
    application.reset();  // frees the forms and their components
}

RunState& run() { return classlib::runState<RunState>(); }

}  // namespace vcl

const TApplicationPointer Application;

TApplication* TApplicationPointer::get() { return vcl::run().application.get(); }

namespace {

using vcl::DfmObject;
using vcl::DfmValue;
using Kind = DfmValue::Kind;

// Being noreturn, it lets the readers below end without a return value. The message uses c.Name,
// as in "Error reading form1.Left: Invalid property value", so a component must be named before
// its properties are read.
[[noreturn]] void badValue(const TComponent& c, const AnsiString& name) {
    throw EReadError("Error reading " + c.Name + "." + name + ": Invalid property value");
}

int intValue(const TComponent& c, const AnsiString& name, const DfmValue& v) {
    if (v.kind != Kind::Integer) badValue(c, name);
    return static_cast<int>(v.integer);
}

bool boolValue(const TComponent& c, const AnsiString& name, const DfmValue& v) {
    if (v.kind == Kind::Identifier && SameText(v.text, "True")) return true;
    if (v.kind == Kind::Identifier && SameText(v.text, "False")) return false;
    badValue(c, name);
}

AnsiString stringValue(const TComponent& c, const AnsiString& name, const DfmValue& v) {
    if (v.kind != Kind::String) badValue(c, name);
    return v.text;
}

// An identifier among the names, by its position.
template <class E, std::size_t N>
E enumValue(const TComponent& c, const AnsiString& name, const DfmValue& v, const char* const (&names)[N]) {
    if (v.kind == Kind::Identifier) {
        for (std::size_t i = 0; i < N; ++i)
            if (SameText(v.text, names[i])) return static_cast<E>(i);
    }
    badValue(c, name);
}

template <class E, std::size_t N>
TSet<E> setValue(const TComponent& c, const AnsiString& name, const DfmValue& v, const char* const (&names)[N]) {
    if (v.kind != Kind::Set) badValue(c, name);
    TSet<E> set;
    // Each member is wrapped as an identifier so that enumValue looks it up and reports an unknown
    // name.
    for (const auto& member : v.set) {
        DfmValue one;
        one.kind = Kind::Identifier;
        one.text = member;
        set << enumValue<E>(c, name, one, names);
    }
    return set;
}

// Colours by name (clBtnFace) or as a number.
TColor colorValue(const TComponent& c, const AnsiString& name, const DfmValue& v) {
    static const std::pair<const char*, TColor> named[] = {
        {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow},
        {"clBlack", 0x000000}, {"clWhite", 0xFFFFFF}};
    if (v.kind == Kind::Integer) return static_cast<TColor>(v.integer);
    if (v.kind == Kind::Identifier)
        for (auto& [n, value] : named)
            if (SameText(v.text, n)) return value;
    badValue(c, name);
}

int charsetValue(const TComponent& c, const AnsiString& name, const DfmValue& v) {
    if (v.kind == Kind::Integer) return static_cast<int>(v.integer);
    if (v.kind == Kind::Identifier && SameText(v.text, "DEFAULT_CHARSET")) return DEFAULT_CHARSET;
    if (v.kind == Kind::Identifier && SameText(v.text, "ANSI_CHARSET")) return ANSI_CHARSET;
    badValue(c, name);
}

// The names stand in the order of their enums, because enumValue casts the index: bsDialog is
// found at 3 and becomes the enumerator with value 3. A new enumerator needs its name at the same
// place.
const char* const borderStyleNames[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
const char* const borderIconNames[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
const char* const fontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// The components a description may hold.
TStreamedComponent* newComponent(const DfmObject& o, TComponent* owner) {
    if (o.className == "TPopupMenu") return new TPopupMenu(owner);
    if (o.className == "TMenuItem") return new TMenuItem(owner);
    throw EReadError("Class " + o.className + " not found");
}

void readProperties(TStreamedComponent& c, const DfmObject& o, const TPublished& published) {
    for (const auto& [name, value] : o.properties) c.ReadProperty(name, value, published);
}

// The child objects of `parent`: made with the form as their owner, stored in the form's fields,
// menu items added to their menu.
void readChildren(TCustomForm& form, TComponent* parent, const DfmObject& o, const TPublished& published) {
    for (const DfmObject& child : o.children) {
        TStreamedComponent* c = newComponent(child, &form);
        c->Name = child.name;
        published.BindField(c);
        // The parent decides where an item goes: into a menu's Items, or under another item. An
        // item directly below the form has neither and is refused.
        if (auto* item = dynamic_cast<TMenuItem*>(c)) {
            if (auto* menu = dynamic_cast<TPopupMenu*>(parent)) menu->Items->Add(item);
            else if (auto* owningItem = dynamic_cast<TMenuItem*>(parent)) owningItem->Add(item);
            else throw EReadError("Menu item " + child.name + " outside a menu");
        }
        readProperties(*c, child, published);
        // The parent changes with each level but the owner stays the form. The parser's nesting
        // bound limits this recursion too.
        readChildren(form, c, child, published);
    }
}

DWORD windowStyle(const TCustomForm& form) {
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    switch (form.BorderStyle) {
        case bsNone: style |= WS_POPUP; break;
        case bsSingle:
        case bsToolWindow: style |= WS_CAPTION | WS_BORDER; break;
        case bsDialog: style |= WS_POPUP | WS_CAPTION; break;
        case bsSizeable:
        case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    // Windows shows the minimize and maximize boxes only together with WS_SYSMENU, so they depend
    // on biSystemMenu. bsSingle with [biSystemMenu] gives caption, border and system menu but no
    // boxes.
    if (form.BorderStyle != bsNone && form.BorderIcons.Contains(biSystemMenu)) {
        style |= WS_SYSMENU;
        if (form.BorderIcons.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
        if (form.BorderIcons.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
    return style;
}

bool registerWindowClass(const AnsiString& name, WNDPROC proc) {
    // Windows compares class names without regard to case, so the key is lower case. A second form
    // of the same class finds its name here; registering it again would fail.
    AnsiString key = LowerCase(name);
    auto& registered = vcl::run().registeredClasses;
    if (registered.count(key)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = classlib::moduleInstance();
    wc.lpszClassName = name.c_str();
    if (!RegisterClassA(&wc)) return false;
    registered.insert(key);
    return true;
}

// The application's hidden window: owner of the forms, the message boxes and the pop-up menus,
// whose commands come back to it.
LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
        const unsigned command = LOWORD(wParam);
        // The forms are the application's components, and their menus are components of the forms.
        // Returning right after Click means these lists are not walked any further once a handler
        // has run.
        for (TComponent* c : Application->Components()) {
            for (TComponent* part : c->Components()) {
                auto* menu = dynamic_cast<TPopupMenu*>(part);
                if (!menu) continue;
                if (TMenuItem* item = menu->Items->Find(command)) {
                    item->Click();
                    return 0;
                }
            }
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& forms = vcl::run().formsByWindow;
    // GetHandle passes the form as the creation parameter, and this message is the first to carry
    // it. Messages that arrive earlier, such as WM_GETMINMAXINFO, find no entry and go to
    // DefWindowProcA.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        forms[hwnd] = static_cast<TCustomForm*>(create->lpCreateParams);
    }
    auto found = forms.find(hwnd);
    if (found == forms.end()) return DefWindowProcA(hwnd, message, wParam, lParam);
    TCustomForm* form = found->second;
    // DefaultHandler passes handle_ on, so it is set before the first message reaches WndProc and
    // cleared only after the last. The table entry goes before the call, while the iterator is
    // sure to be valid; a handler could change the table.
    if (message == WM_NCCREATE) form->handle_ = hwnd;
    if (message == WM_NCDESTROY) forms.erase(found);
    TMessage m{message, wParam, lParam, 0};
    form->WndProc(m);
    if (message == WM_NCDESTROY) form->handle_ = nullptr;
    return m.Result;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TStreamedComponent(AOwner) {}

HWND TCustomForm::GetHandle() {
    if (handle_) return handle_;
    if (!registerWindowClass(className_, FormWindowProc)) return nullptr;
    const DWORD style = windowStyle(*this);
    // Left and Top place the outer frame but ClientWidth and ClientHeight measure the inside, so
    // the frame is added. With 8 pixels at each side, a width of 300 gives left -8 and right 308,
    // hence 316.
    RECT frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND owner = Application->Handle;
    // The result is not needed: FormWindowProc has already stored the window in handle_ during
    // WM_NCCREATE. A handler that reads Handle while the window is being created therefore gets
    // this window and does not start a second one.
    CreateWindowExA(0, className_.c_str(), Caption.c_str(), style, Left, Top, frame.right - frame.left,
                    frame.bottom - frame.top, owner, nullptr, classlib::moduleInstance(), this);
    return handle_;
}

void TCustomForm::WndProc(TMessage& Message) {
    if (DispatchMapped(Message)) return;
    // A close request (another program's WM_CLOSE, a close box) is the form's Close, as the class
    // library's forms answer it: for the main form, the application ends.
    if (Message.Msg == WM_CLOSE) {
        Close();
        Message.Result = 0;
        return;
    }
    DefaultHandler(Message);
}

void TCustomForm::DefaultHandler(TMessage& Message) {
    Message.Result = DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
}

// A form other than the main one is only hidden and keeps its window and components, so it can be
// shown again.
void TCustomForm::Close() {
    classlib::journalCall("TCustomForm.Close");
    // Without OnCloseQuery or OnClose the close is always granted.
    if (Application->MainForm() == this) Application->Terminate();
    else if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TCustomForm::ReadProperty(const AnsiString& Name, const DfmValue& Value, const TPublished& Published) {
    const TComponent& c = *this;
    // Property names must match exactly in case, unlike the names in values, which go through
    // SameText.
    if (Name == "Left") Left = intValue(c, Name, Value);
    else if (Name == "Top") Top = intValue(c, Name, Value);
    else if (Name == "ClientWidth") ClientWidth = intValue(c, Name, Value);
    else if (Name == "ClientHeight") ClientHeight = intValue(c, Name, Value);
    else if (Name == "BorderStyle") BorderStyle = enumValue<TFormBorderStyle>(c, Name, Value, borderStyleNames);
    else if (Name == "BorderIcons") BorderIcons = setValue<TBorderIcon>(c, Name, Value, borderIconNames);
    else if (Name == "Caption") Caption = stringValue(c, Name, Value);
    else if (Name == "Color") Color = colorValue(c, Name, Value);
    else if (Name == "Font.Charset") Font.Charset = charsetValue(c, Name, Value);
    else if (Name == "Font.Color") Font.Color = colorValue(c, Name, Value);
    else if (Name == "Font.Height") Font.Height = intValue(c, Name, Value);
    else if (Name == "Font.Name") Font.Name = stringValue(c, Name, Value);
    else if (Name == "Font.Style") Font.Style = setValue<TFontStyle>(c, Name, Value, fontStyleNames);
    else if (Name == "Icon.Data") {
        if (Value.kind != Kind::Binary) badValue(c, Name);
        Icon.Data = Value.data;
    }
    else if (Name == "KeyPreview") KeyPreview = boolValue(c, Name, Value);
    else if (Name == "OldCreateOrder") OldCreateOrder = boolValue(c, Name, Value);
    else if (Name == "PixelsPerInch") PixelsPerInch = intValue(c, Name, Value);
    else if (Name == "TextHeight") TextHeight = intValue(c, Name, Value);
    else if (Name == "OnCreate") {
        if (Value.kind != Kind::Identifier) badValue(c, Name);
        OnCreate = Published.FindMethod(Value.text);
    }
    else TStreamedComponent::ReadProperty(Name, Value, Published);
}

// Has to run after construction because Publish is virtual: from the constructor the base version
// would run and publish nothing. An error in the description passes to the caller of CreateForm.
void TCustomForm::Create(const AnsiString& AClassName) {
    className_ = AClassName;
    auto bytes = classlib::resourceBytes(UpperCase(className_).c_str(), RT_RCDATA);
    if (bytes.empty()) throw EReadError("Resource " + className_ + " not found");
    DfmObject root = vcl::parseFormDescription(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!SameText(root.className, className_))
        throw EReadError("The description of " + className_ + " is one of " + root.className);
    // Filled before anything is read, since OnCreate and the component fields are bound through
    // it.
    TPublished published;
    Publish(published);
    Name = root.name;
    readProperties(*this, root, published);
    readChildren(*this, this, root, published);
    // Every component is loaded before OnCreate runs, whatever OldCreateOrder says.
    DoCreate();
}

void TCustomForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (Exception& E) {
        Application->ShowException(&E);
    }
}

TApplication::TApplication() : TComponent(nullptr) {}

HWND TApplication::GetHandle() {
    if (handle_) return handle_;
    if (!registerWindowClass("TApplication", ApplicationWindowProc)) return nullptr;
    handle_ = CreateWindowExA(0, "TApplication", Title.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU,
                              0, 0, 0, 0, nullptr, nullptr, classlib::moduleInstance(), nullptr);
    vcl::SetMenuCommandWindow(handle_);
    return handle_;
}

void TApplication::KeepVariable(std::function<void()> reset) { vcl::run().variableResets.push_back(std::move(reset)); }

// mainForm_ is set only after Create returns, so MainForm() is still null during the first form's
// OnCreate, and a Create that throws leaves the place free for the next form.
void TApplication::FinishCreate(TCustomForm* Form, const char* ClassName) {
    Form->Create(ClassName);
    if (!mainForm_) {
        Form->HandleNeeded();
        mainForm_ = Form;
    }
}

void TApplication::Run() {
    if (!mainForm_) return;
    if (ShowMainForm) ShowWindow(mainForm_->Handle, SW_SHOW);
    MSG msg;
    while (!Terminated) {
        // GetMessageA returns 0 for the quit message and -1 on an error; both end the loop.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            Terminated = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Only queues the request: the handler that called it runs to its end before Run sees the quit
// message.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::ShowException(Exception* E) {
    MessageBoxA(Handle, E->Message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
}

const TModuleInstance HInstance;

TModuleInstance::operator HINSTANCE() const { return classlib::moduleInstance(); }
