// The journal: every platform call a program or its class library makes, with its arguments as
// the call sees them, one line each: RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\shell\open\command", 0, 0x20019).
// Internal work of the platform itself is not journalled.
#pragma once

#include <concepts>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "win32api/types.h"

namespace win32 {

struct Hex {
    std::uint64_t value;
};
struct Quoted {  // a text argument that may be null
    const char* text;
};
struct Raw {  // printed as it stands
    std::string text;
};

std::string journalArg(Hex h);
std::string journalArg(Quoted q);
std::string journalArg(const Raw& r);
std::string journalArg(const char* text);  // quoted, or NULL
std::string journalArg(const std::string& text);
std::string journalArg(HKEY key);           // predefined roots by name
template <class Tag>
std::string journalArg(Handle<Tag> h) { return h ? std::to_string(h.value) : "NULL"; }
template <std::integral T>
std::string journalArg(T v) { return std::to_string(v); }
std::string journalArg(const void* pointer);  // NULL or "ptr"
// A resource name or type as the program passed it: a number (MAKEINTRESOURCE) or a quoted text.
Raw resourceNameArg(LPCSTR name);

// Whether a journal keeps its lines. A session's journal is off unless a test harness turns it on:
// a program that stays resident for days must not grow with every call it makes.
enum class Journaling { Off, On };

class Journal {
public:
    explicit Journal(Journaling journaling = Journaling::On) : on_(journaling == Journaling::On) {}
    bool on() const { return on_; }

    void record(std::string line) {
        if (on_) lines_.push_back(std::move(line));
    }

    template <class... Args>
    void call(std::string_view name, const Args&... args) {
        if (!on_) return;
        std::string line(name);
        line += '(';
        bool first = true;
        ((line += (first ? "" : ", ") + journalArg(args), first = false), ...);
        line += ')';
        record(std::move(line));
    }

    const std::vector<std::string>& lines() const { return lines_; }
    // The lines that begin with one of the given call names, in order.
    std::vector<std::string> only(std::initializer_list<std::string_view> names) const;
    void clear() { lines_.clear(); }

private:
    bool on_;
    std::vector<std::string> lines_;
};

}  // namespace win32
