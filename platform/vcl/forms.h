// Forms and the application object.
//
// A program creates its forms with Application->CreateForm(__classid(Tform1), &form1): the form
// is constructed, read from its form description (the RCDATA resource named after its class, in
// capitals, holding the designer's text form), its components are stored in the fields and its
// events bound to the methods that the form class publishes, and then its OnCreate runs. The
// first form becomes the main form. Application->Run is the message loop; closing the main form
// ends it.
//
// A form's window is made when its Handle is first asked for, hidden, with the form's class name
// as window class and its caption as title. Messages reach the form's message map by number; what
// the map does not name goes to DefWindowProcA.
#pragma once

#include <string>
#include <type_traits>

#include "vcl/classes.h"
#include <windows.h>

class TApplication;
class TPopupMenu;

// A read-only property whose value a member function gives each time it is read.
template <class T, class Owner, T (Owner::*Get)()>
class TReadProperty {
public:
    explicit TReadProperty(Owner* owner) : owner_(owner) {}
    TReadProperty(const TReadProperty&) = delete;
    TReadProperty& operator=(const TReadProperty&) = delete;
    operator T() const { return (owner_->*Get)(); }

private:
    Owner* owner_;
};

// A window message as a form's handlers receive it; a handler may set Result.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// The message map of a form class: handlers by message number, the rest to the base class.
//
//   BEGIN_MESSAGE_MAP
//       VCL_MESSAGE_HANDLER(WM_HOTKEY, TMessage, WMHotKey)
//   END_MESSAGE_MAP(TForm)
#define BEGIN_MESSAGE_MAP                                                     \
protected:                                                                    \
    bool DispatchMapped(TMessage& Message) override {                         \
        using ThisClass = std::remove_reference_t<decltype(*this)>;           \
        struct MapEntry {                                                     \
            UINT Msg;                                                         \
            void (*Call)(ThisClass&, TMessage&);                              \
        };                                                                    \
        static const MapEntry Map[] = {
#define VCL_MESSAGE_HANDLER(msg, type, handler) \
            {msg, [](ThisClass& Self, TMessage& M) { Self.handler(static_cast<type&>(M)); }},
#define END_MESSAGE_MAP(base)                                                 \
        };                                                                    \
        for (const MapEntry& Entry : Map) {                                   \
            if (Entry.Msg == Message.Msg) {                                   \
                Entry.Call(*this, Message);                                   \
                return true;                                                  \
            }                                                                 \
        }                                                                     \
        return base::DispatchMapped(Message);                                 \
    }

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// Colours: an RGB value, or a system colour (the high bit and a COLOR_ index).
using TColor = std::int32_t;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x80000000u | COLOR_BTNFACE);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000000u | COLOR_WINDOWTEXT);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000000u | COLOR_WINDOW);

struct TFont {
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    int Height = -11;
    AnsiString Name = "MS Sans Serif";
    TFontStyles Style;
};

struct TIcon {
    std::vector<std::uint8_t> Data;  // the icon file's bytes, as the description holds them
};

class TCustomForm : public TStreamedComponent {
public:
    explicit TCustomForm(TComponent* AOwner);

    HWND GetHandle();
    // Makes the window if there is none yet.
    void HandleNeeded() { GetHandle(); }
    TReadProperty<HWND, TCustomForm, &TCustomForm::GetHandle> Handle{this};

    // Closes the form; closing the main form ends the application.
    void Close();
    // The class the form description names (Tform1).
    const AnsiString& ClassName() const { return className_; }

    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFormBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = TBorderIcons() << biSystemMenu << biMinimize << biMaximize;
    AnsiString Caption;
    TColor Color = clBtnFace;
    TFont Font;
    TIcon Icon;
    bool KeyPreview = false;
    bool OldCreateOrder = false;
    int PixelsPerInch = 96;
    int TextHeight = 13;
    TNotifyEvent OnCreate;

    void ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published) override;

protected:
    // The form class names its components' fields and its event handlers here.
    virtual void Publish(TPublished&) {}
    // The message map: true when a handler took the message.
    virtual bool DispatchMapped(TMessage&) { return false; }
    // Messages without a handler.
    virtual void DefaultHandler(TMessage& Message);

private:
    friend class TApplication;
    friend LRESULT CALLBACK FormWindowProc(HWND, UINT, WPARAM, LPARAM);

    // Reads the description, binds it, then runs OnCreate; called once, right after construction.
    void Create(const AnsiString& AClassName);
    void DoCreate();
    void WndProc(TMessage& Message);

    AnsiString className_;
    HWND handle_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// The class a program passes to CreateForm: __classid(Tform1).
template <class T>
struct TMetaClass {
    const char* Name;
};
#define __classid(T) TMetaClass<T>{#T}

class TApplication : public TComponent {
public:
    TApplication();

    void Initialize() {}
    AnsiString Title;
    bool ShowMainForm = true;
    bool Terminated = false;

    TCustomForm* MainForm() const { return mainForm_; }
    HWND GetHandle();
    TReadProperty<HWND, TApplication, &TApplication::GetHandle> Handle{this};

    // Constructs the form, stores it in Reference (which the end of the run sets back to null),
    // reads its description and runs its OnCreate. An Exception that OnCreate raises is shown
    // and creation goes on. The first form created becomes the main form and gets its window.
    template <class T>
    void CreateForm(TMetaClass<T> InstanceClass, T** Reference) {
        T* form = new T(this);
        *Reference = form;
        KeepVariable([Reference] { *Reference = nullptr; });
        FinishCreate(form, InstanceClass.Name);
    }

    // The message loop, until the quit message.
    void Run();
    // Asks the loop to end: posts the quit message.
    void Terminate();
    // The error box: the exception's text, the title as caption, the error icon.
    void ShowException(Exception* E);

private:
    void KeepVariable(std::function<void()> reset);
    void FinishCreate(TCustomForm* Form, const char* ClassName);

    TCustomForm* mainForm_ = nullptr;
    HWND handle_ = nullptr;
};

// The application object of the run in progress, used like the VCL's global pointer.
class TApplicationPointer {
public:
    TApplication* operator->() const { return get(); }
    TApplication& operator*() const { return *get(); }
    operator TApplication*() const { return get(); }

private:
    static TApplication* get();
};
extern const TApplicationPointer Application;

// The program's module instance, as the VCL's global HInstance.
struct TModuleInstance {
    operator HINSTANCE() const;
};
extern const TModuleInstance HInstance;
