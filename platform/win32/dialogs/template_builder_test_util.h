// Builds an extended dialog template (DLGTEMPLATEEX) in memory for the dialog tests.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <windows.h>

namespace dialog_tests {

// Template bytes as the dialog functions take them.
inline LPCDLGTEMPLATEA asTemplate(const std::vector<std::uint8_t>& bytes) {
    // The pointer reaches into the vector's own storage, so the vector must outlive every use of
    // it and must not be resized meanwhile.
    return reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data());
}

class TemplateBuilder {
public:
    struct Control {
        std::variant<WORD, std::string> windowClass;  // an ordinal (0x0080 button, 0x0082 static) or a name
        std::string text;
        int id = 0;
        DWORD style = 0;
        // Dialog units, as the template stores them, not pixels.
        short x = 0, y = 0, cx = 0, cy = 0;
        DWORD exStyle = 0;
    };

    // A non-empty face switches DS_SETFONT on, which makes bytes() write the font fields. style_
    // is declared before face_, so face is tested before it is moved from.
    TemplateBuilder(DWORD style, short x, short y, short cx, short cy, std::string title,
                    std::string face = "MS Sans Serif", WORD points = 8, DWORD exStyle = 0)
        : style_(style | (face.empty() ? 0 : DS_SETFONT)), exStyle_(exStyle), x_(x), y_(y), cx_(cx), cy_(cy),
          title_(std::move(title)), face_(std::move(face)), points_(points) {}

    // A dialog of a window class of the program's instead of the dialog class.
    TemplateBuilder& windowClass(std::string name) {
        windowClass_ = std::move(name);
        return *this;
    }

    // Controls are written in the order they are added, and a dialog creates them in that order,
    // which also sets their tab order.
    TemplateBuilder& add(Control c) {
        controls_.push_back(std::move(c));
        return *this;
    }

    // The extended form (DLGTEMPLATEEX), as resource compilers write it.
    std::vector<std::uint8_t> bytes() const { return write(true); }
    // The plain form (DLGTEMPLATE), as a program builds one in memory: no help ids, no font
    // weight, italic or character set, 16-bit control ids.
    std::vector<std::uint8_t> plainBytes() const { return write(false); }

private:
    std::vector<std::uint8_t> write(bool extended) const {
        std::vector<std::uint8_t> out;
        if (extended) u16(out, 1), u16(out, 0xFFFF), u32(out, 0), u32(out, exStyle_), u32(out, style_);
        else u32(out, style_), u32(out, exStyle_);
        u16(out, WORD(controls_.size()));
        u16(out, WORD(x_)), u16(out, WORD(y_)), u16(out, WORD(cx_)), u16(out, WORD(cy_));
        u16(out, 0);  // no menu
        if (windowClass_.empty()) u16(out, 0);  // the dialog class
        else text(out, windowClass_);
        text(out, title_);
        if (style_ & DS_SETFONT) {
            u16(out, points_);
            if (extended) u16(out, 400), out.push_back(0), out.push_back(1);
            text(out, face_);
        }
        for (const Control& c : controls_) {
            while (out.size() % 4) out.push_back(0);
            if (extended) u32(out, 0), u32(out, c.exStyle), u32(out, c.style);
            else u32(out, c.style), u32(out, c.exStyle);
            u16(out, WORD(c.x)), u16(out, WORD(c.y)), u16(out, WORD(c.cx)), u16(out, WORD(c.cy));
            if (extended) u32(out, DWORD(c.id));
            else u16(out, WORD(c.id));
            if (auto* ordinal = std::get_if<WORD>(&c.windowClass)) u16(out, 0xFFFF), u16(out, *ordinal);
            else text(out, std::get<std::string>(c.windowClass));
            text(out, c.text);
            u16(out, 0);
        }
        return out;
    }

    static void u16(std::vector<std::uint8_t>& out, WORD v) { out.push_back(BYTE(v)), out.push_back(BYTE(v >> 8)); }
    static void u32(std::vector<std::uint8_t>& out, DWORD v) { u16(out, WORD(v)), u16(out, WORD(v >> 16)); }
    static void text(std::vector<std::uint8_t>& out, const std::string& s) {
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        for (char c : s) u16(out, WORD(static_cast<unsigned char>(c)));
        u16(out, 0);
    }

    DWORD style_, exStyle_;
    short x_, y_, cx_, cy_;
    std::string title_, face_;
    WORD points_;
    std::string windowClass_;
    std::vector<Control> controls_;
};

inline constexpr WORD kButton = 0x0080;
inline constexpr WORD kStatic = 0x0082;
inline constexpr int kNoteId = 1001;
inline constexpr int kProgressId = 1002;

// The dialog most tests use: a note, a progress bar and two push buttons, "restart" the default.
inline TemplateBuilder sampleDialog(short x = 0, short y = 0, DWORD extraStyle = 0) {
    TemplateBuilder t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | extraStyle, x, y, 186, 95,
                      "Removing Harnolt", "MS Sans Serif", 8, WS_EX_APPWINDOW);
    // The layout keeps a margin of 7 units: the default button ends at 129 + 50 = 179 of 186
    // across and at 74 + 14 = 88 of 95 down.
    t.add({kStatic, "Removing the program from this computer...", kNoteId, SS_LEFT | WS_VISIBLE, 7, 7, 172, 8})
        .add({std::string(PROGRESS_CLASSA), "", kProgressId, WS_VISIBLE | WS_BORDER, 7, 24, 172, 12})
        .add({kButton, "restart", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 129, 74, 50, 14})
        .add({kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 72, 74, 50, 14});
    return t;
}

}  // namespace dialog_tests
