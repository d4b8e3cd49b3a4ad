// A dialog template, read from the bytes of an RT_DIALOG resource or a program's own: the
// extended form (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items) or the plain one (DLGTEMPLATE
// and DLGITEMTEMPLATE, which have no help ids and no font weight, italic or character set). The
// dialog manager creates dialogs from what this returns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win32 {

// A template field that holds either a number (0xFFFF, then the ordinal) or a text.
struct TemplateName {
    std::optional<std::uint16_t> ordinal;
    std::string text;  // UTF-8; empty with no ordinal when the field is absent
    bool empty() const { return !ordinal && text.empty(); }
    friend bool operator==(const TemplateName&, const TemplateName&) = default;
};

struct DialogItemTemplate {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::uint32_t id = 0;
    TemplateName windowClass;  // ordinal 0x0080 button, 0x0081 edit, 0x0082 static, ...
    TemplateName title;
    std::vector<std::uint8_t> extra;  // creation data for WM_CREATE
};

struct DialogTemplate {
    std::uint16_t version = 0;    // 1 in the extended form, 0 in the plain one
    std::uint16_t signature = 0;  // 0xFFFF in the extended form, 0 in the plain one
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    std::string title;
    // Present when the style has DS_SETFONT.
    bool hasFont = false;
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charset = 0;
    std::string typeface;
    std::vector<DialogItemTemplate> items;
};

// Nothing when the bytes are not a whole template; `why` then says what is wrong.
std::optional<DialogTemplate> parseDialogTemplate(std::span<const std::uint8_t> bytes,
                                                  std::string* why = nullptr);

}  // namespace win32
