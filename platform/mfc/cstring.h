// CString: the class library's text, a byte string that converts to LPCSTR wherever the Win32
// calls want one.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <windows.h>

// Wraps one std::string and treats a null LPCSTR as empty text throughout its constructors,
// assignment, appending and comparison. Between GetBuffer and ReleaseBuffer the text may carry NUL
// padding, which GetLength and the comparisons count.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : text_(text ? text : "") {}
    CString(const std::string& text) : text_(text) {}
    CString(char ch, int repeat = 1) : text_(static_cast<std::size_t>(repeat > 0 ? repeat : 0), ch) {}

    CString& operator=(LPCSTR text) {
        text_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& more) {
        text_ += more.text_;
        return *this;
    }
    CString& operator+=(LPCSTR more) {
        if (more) text_ += more;
        return *this;
    }
    CString& operator+=(char ch) {
        text_ += ch;
        return *this;
    }

    // The pointer leads into text_, so it holds only until the text is next changed or the object
    // is destroyed.
    operator LPCSTR() const { return text_.c_str(); }
    LPCSTR GetString() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }

    // A writable buffer of at least minLength characters and a NUL; ReleaseBuffer takes back
    // the text up to its NUL (or newLength characters).
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // printf-style formatting into a text of any length. The arguments are what printf takes,
    // and CString itself for %s.
    template <class... Args>
    void Format(LPCSTR format, const Args&... args) {
        // Other class types, std::string among them, are refused at compile time, because they
        // can't travel through printf's variable arguments. Whether each argument fits its %
        // conversion remains the caller's duty.
        static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<std::decay_t<Args>> || std::is_same_v<Args, CString>) && ...),
                      "CString::Format takes numbers, texts and CStrings");
        // Journalled before text_ changes, since an argument may be this very string.
        journalFormat(format, {journalText(args)...});
        // Without arguments the format is copied unparsed, so "50%" stays "50%".
        if constexpr (sizeof...(Args) == 0) {
            text_ = format ? format : "";
        } else {
            formatInto(format, passable(args)...);
        }
    }

    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.text_ == (b ? b : ""); }
    // The left operand is taken by value, so += works on a copy and the caller's string keeps its
    // text.
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, LPCSTR b) { return a += b; }
    friend CString operator+(LPCSTR a, const CString& b) { return CString(a) += b; }

private:
    template <class T>
    static auto passable(const T& v) {
        // Arrays decay to pointers here, so a literal such as "abc" reaches snprintf as const
        // char*.
        if constexpr (std::is_same_v<T, CString>) return v.GetString();
        else return static_cast<std::decay_t<const T>>(v);
    }
    template <class T>
    static std::string journalText(const T& v) {
        // Character pointers are written as text, other pointers only as "ptr" or "NULL", so no
        // address that differs between runs enters the journal. A char counts as a number: 'A' is
        // written as 65.
        if constexpr (std::is_same_v<T, CString>) return quoted(v.GetString());
        else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>)
            return quoted(v);
        else if constexpr (std::is_pointer_v<std::decay_t<T>>) return v ? "ptr" : "NULL";
        else return std::to_string(v);
    }
    static std::string quoted(LPCSTR text);
    static void journalFormat(LPCSTR format, std::vector<std::string> args);

    template <class... Args>
    void formatInto(LPCSTR format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        // The first pass only measures. For "n=%d" with 42 it gives 4, so out holds 5 characters,
        // the last for snprintf's NUL, which pop_back then drops.
        const int length = std::snprintf(nullptr, 0, format, args...);
        if (length < 0) {
            text_.clear();
            return;
        }
        std::string out(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(out.data(), out.size(), format, args...);
#pragma GCC diagnostic pop
        out.pop_back();
        // The result replaces text_ only once complete, so s.Format("%s!", s) can still read the
        // old text.
        text_ = std::move(out);
    }

    std::string text_;
};
