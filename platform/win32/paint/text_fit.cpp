/*
 * Works out the room a label's text needs in the dialog font and compares it with the room its
 * rectangle leaves. One calculation, chosen by the label's role, serves both the yes-or-no answer
 * and the list of cut texts, so the two agree.
 */
#include "win32/paint/text_fit.h"

#include <algorithm>
#include <string_view>

#include "win32/paint/classic_look.h"

namespace win32::paint {
namespace {

// The room a label's text takes as the classic look lays it out, and the room it has there.
struct Room {
    // Zeros stay for roles that show no text, and 0 <= 0 makes them fit.
    int needWidth = 0, needHeight = 0;
    int width = 0, height = 0;
    bool fits() const { return needWidth <= width && needHeight <= height; }
};

Room roomOf(FontCache& fonts, const host::Label& label) {
    FontRequest font = dialogFont();
    int lineHeight = fonts.lineMetrics(font).height;
    Room room;
    if (label.role == "button") {
        host::Rect area = buttonCaptionArea(label.rect, true);
        room = {fonts.measure(font, label.text, TextMnemonic).width, lineHeight, area.width(), area.height()};
    } else if (label.role == "menuitem") {
        host::Rect area = menuItemTextArea(label.rect);
        std::string_view text = label.text;
        std::size_t tab = text.find('\t');
        // Without a tab this takes the whole text, as substr accepts npos for the length. With
        // one, the two parts are measured apart and their widths added with no gap.
        int width = fonts.measure(font, text.substr(0, tab), TextMnemonic).width;
        if (tab != std::string_view::npos) width += fonts.measure(font, text.substr(tab + 1), TextMnemonic).width;
        room = {width, lineHeight, area.width(), area.height()};
    } else if (label.role == "static") {
        // Measured with any '&' shown: a static that hides it only needs less.
        std::vector<std::string> lines = fonts.wrap(font, label.text, label.rect.width());
        // After wrapping, a line can exceed the width only as a single long word. Otherwise height
        // decides: two 13-pixel lines need 26 rows, and 25 cut the text.
        for (const auto& line : lines) room.needWidth = std::max(room.needWidth, fonts.measure(font, line).width);
        room.needHeight = lineHeight * int(lines.size());
        room.width = label.rect.width();
        room.height = label.rect.height();
    }
    return room;
}

}  // namespace

bool textShowsWhole(FontCache& fonts, const host::Label& label) { return roomOf(fonts, label).fits(); }

std::vector<std::string> cutTexts(FontCache& fonts, const std::vector<host::Label>& labels) {
    std::vector<std::string> cut;
    for (const host::Label& label : labels) {
        Room room = roomOf(fonts, label);
        if (room.fits()) continue;
        cut.push_back(label.role + " '" + label.text + "' needs " + std::to_string(room.needWidth) + "x" +
                      std::to_string(room.needHeight) + " in " + std::to_string(room.width) + "x" +
                      std::to_string(room.height));
    }
    return cut;
}

}  // namespace win32::paint
