/*
 * Turns call arguments into the text of journal lines and picks lines out again by call name. The
 * journalArg overloads choose the form by type: text is quoted, null becomes NULL, and other
 * pointers become "ptr", as addresses would differ between runs.
 */
#include "win32/journal.h"

#include <cstdio>

namespace win32 {

std::string journalArg(Hex h) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(h.value));
    return text;
}

std::string journalArg(Quoted q) { return journalArg(q.text); }
std::string journalArg(const Raw& r) { return r.text; }
std::string journalArg(const char* text) { return text ? "\"" + std::string(text) + "\"" : "NULL"; }
std::string journalArg(const std::string& text) { return "\"" + text + "\""; }
std::string journalArg(const void* pointer) { return pointer ? "ptr" : "NULL"; }

std::string journalArg(HKEY key) {
    switch (key.value) {
        case 0x80000000u: return "HKEY_CLASSES_ROOT";
        case 0x80000001u: return "HKEY_CURRENT_USER";
        case 0x80000002u: return "HKEY_LOCAL_MACHINE";
        case 0x80000003u: return "HKEY_USERS";
        default: return key ? std::to_string(key.value) : "NULL";
    }
}

std::vector<std::string> Journal::only(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> picked;
    for (const auto& line : lines_) {
        for (auto name : names) {
            // The '(' must follow at once, so "AppendMenu" does not pick a line of AppendMenuA.
            // The size test comes first and keeps that index in range.
            if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
                line[name.size()] == '(') {
                picked.push_back(line);
                break;
            }
        }
    }
    return picked;
}

Raw resourceNameArg(LPCSTR name) {
    // Such a name is a number carried in a pointer, so it must not be read as text.
    if (IS_INTRESOURCE(name)) return Raw{std::to_string(reinterpret_cast<std::uintptr_t>(name))};
    return Raw{journalArg(name)};
}

}  // namespace win32
