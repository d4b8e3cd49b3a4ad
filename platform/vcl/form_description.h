// The text form of a form description (a .dfm as the form designer writes it):
//
//   object form1: Tform1
//     Caption = 'Harnolt'
//     Font.Style = []
//     object PopupMenu1: TPopupMenu
//       object Close1: TMenuItem
//         Caption = '&Close'
//         OnClick = Close1Click
//       end
//     end
//   end
//
// Values are integers, identifiers (True, bsSingle, handler names), strings ('it''s', #13,
// pieces joined by +), sets ([biSystemMenu]) and binary data ({0A1B...}).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

struct DfmValue {
    enum class Kind { Integer, Identifier, String, Set, Binary };
    Kind kind = Kind::Integer;
    long long integer = 0;
    std::string text;               // Identifier, String
    std::vector<std::string> set;   // Set
    std::vector<std::uint8_t> data; // Binary
};

struct DfmObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, DfmValue>> properties;  // in the order written
    std::vector<DfmObject> children;
    int line = 0;
};

// How deep objects may nest: a real form has a handful of levels; the bound keeps a crafted text
// from exhausting the stack.
inline constexpr int kMaxFormNesting = 256;

// Throws EReadError naming the line when the text is not a form description.
DfmObject parseFormDescription(std::string_view text);

}  // namespace vcl
