// Basic types of the Win32 stand-in.
//
// Handles are 32-bit values, as on the 32-bit platform the programs were written for, so the
// records the programs build (NOTIFYICONDATAA, STARTUPINFOA, SECURITY_ATTRIBUTES) keep their
// native sizes of 88, 68 and 12 bytes. Message parameters are pointer-sized, as on the 64-bit
// platform, because some messages carry pointers (WM_SETTEXT, WM_GETTEXT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace win32 {

// A typed 32-bit handle: null by default, comparable, testable like a pointer.
template <class Tag>
struct Handle {
    std::uint32_t value = 0;

    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    constexpr explicit Handle(std::uint32_t v) : value(v) {}

    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator!() const { return value == 0; }
    friend constexpr bool operator==(Handle a, Handle b) = default;
    friend constexpr bool operator==(Handle a, std::nullptr_t) { return a.value == 0; }
    // Ordered, as pointers are, so a handle can key a map.
    friend constexpr auto operator<=>(Handle a, Handle b) = default;
    // A handle passed in a message parameter, (WPARAM)hdc or (LPARAM)hIcon, as with the
    // platform's pointer handles.
    template <class Number>
        requires(std::is_integral_v<Number> && !std::is_same_v<Number, bool>)
    constexpr explicit operator Number() const { return static_cast<Number>(value); }
};

// A pointer field of a 32-bit record. On this host a pointer does not fit in 32 bits, so such a
// field can only hold null; the programs never store anything else in one.
struct NullPointerField {
    std::uint32_t value = 0;
    constexpr NullPointerField() = default;
    constexpr NullPointerField(std::nullptr_t) {}
    constexpr bool isNull() const { return value == 0; }
};

}  // namespace win32

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using INT = int;
using CHAR = char;
using SHORT = std::int16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ATOM = WORD;
using LSTATUS = LONG;
using REGSAM = DWORD;
using COLORREF = DWORD;

#define WINAPI
#define CALLBACK
#define APIENTRY

using HANDLE = win32::Handle<struct HandleTag>;
using HWND = win32::Handle<struct WindowTag>;
using HINSTANCE = win32::Handle<struct InstanceTag>;
using HMODULE = HINSTANCE;
using HICON = win32::Handle<struct IconTag>;
using HCURSOR = HICON;
using HMENU = win32::Handle<struct MenuTag>;
using HDC = win32::Handle<struct DeviceContextTag>;
using HBRUSH = win32::Handle<struct BrushTag>;
using HFONT = win32::Handle<struct FontTag>;
using HKEY = win32::Handle<struct KeyTag>;
using HRSRC = win32::Handle<struct ResourceTag>;
using HGLOBAL = win32::Handle<struct GlobalTag>;
using PHKEY = HKEY*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr DWORD MAKELONG(WORD low, WORD high) { return DWORD(low) | (DWORD(high) << 16); }
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return LPARAM(MAKELONG(low, high)); }
inline constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(std::uintptr_t(lp))); }
inline constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(std::uintptr_t(lp))); }

// Resource names: a small number stands for an identifier, anything else for a text.
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(std::uintptr_t(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

// What BeginPaint fills in (gdi.h); a type of its own so that the platform's painting internals
// need not include the GDI calls.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
