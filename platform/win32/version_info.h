// VS_VERSIONINFO, read from the bytes of an RT_VERSION resource: the fixed part and the
// string tables, for the About text and for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32 {

struct FixedFileInfo {
    std::uint32_t signature = 0;  // 0xFEEF04BD
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
    std::uint32_t productVersionMS = 0, productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0, fileFlags = 0;
    std::uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
    std::uint32_t fileDateMS = 0, fileDateLS = 0;
};

struct VersionStringTable {
    std::string language;  // the block's name as written, e.g. "040904B0"
    std::vector<std::pair<std::string, std::string>> strings;  // in the script's order
};

struct VersionInfo {
    FixedFileInfo fixed;
    std::vector<VersionStringTable> stringTables;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page

    // A string of the first table, or nothing.
    std::optional<std::string> string(std::string_view key) const;
};

// How deep version nodes may nest: a real resource has four levels (the root, StringFileInfo, a
// table, a string); the bound keeps crafted bytes from recursing without end.
inline constexpr int kMaxVersionNesting = 8;

// Nothing when the bytes are not a well-formed VS_VERSIONINFO; `why` then says what is wrong.
std::optional<VersionInfo> parseVersionInfo(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

}  // namespace win32
