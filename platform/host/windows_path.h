// Windows path rules, the same for every machine: which texts name a file on a drive, and the
// file they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// An absolute path on a drive, resolved: no "." or ".." left, no empty component.
struct WindowsPath {
    char drive = 'C';                     // upper case
    std::vector<std::string> components;  // as written (case kept)

    // "C:\Windows\harnolt.exe"; "C:\" for the drive's root.
    std::string text() const;
    // The same path in the form paths compare in: case folded.
    std::string key() const;
    WindowsPath parent() const;
    bool isRoot() const { return components.empty(); }
    friend bool operator==(const WindowsPath&, const WindowsPath&) = default;
};

// A drive letter, ':' and the rest. '\' and '/' both separate and a run of them counts as one;
// "." is dropped and ".." goes up, never above the drive's root. Nothing for a relative path
// ("harnolt.exe", "\harnolt.exe", "C:harnolt.exe"), a UNC path ("\\server\share") or a device
// path ("\\?\C:\...", "\\.\..."), none of which names a file on a drive by itself, nor for a
// text holding a NUL.
std::optional<WindowsPath> parseWindowsPath(std::string_view text);

}  // namespace host
