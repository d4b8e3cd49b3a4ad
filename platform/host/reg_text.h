// The text form of a registry hive, the .reg file ("Windows Registry Editor Version 5.00" or
// "REGEDIT4"): read into a tree, and the tree written back in one stable form.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/registry_tree.h"

namespace host {

// Malformed .reg text: the line (1-based) and what is wrong with it.
class RegTextError : public std::invalid_argument {
public:
    RegTextError(std::size_t line, const std::string& reason);
    std::size_t line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::string reason_;
};

// .reg file bytes as text: UTF-16LE with its byte-order mark becomes UTF-8 (wide is then true);
// 8-bit text stays as it is, a UTF-8 byte-order mark dropped. The hex(1), hex(2) and hex(7) data
// of a wide file or of any "Version 5.00" file are UTF-16LE, as that header promises (an odd
// number of bytes is taken as it is); a REGEDIT4 file's are 8-bit.
struct DecodedRegText {
    std::string text;
    bool wide = false;
};
DecodedRegText decodeRegText(std::string_view bytes);
// The same, 8-bit text kept in the very string (not copied).
DecodedRegText decodeRegText(std::string&& bytes);

// .reg text, in any form decodeRegText takes, merged into the tree. Key lines name the hive root
// (e.g. "[HKEY_LOCAL_MACHINE\Software\x]"); the root's name is passed so lines of other hives
// are refused. "[-...]" deletes a key and "name"=- a value. Throws RegTextError (a
// std::invalid_argument, "line N: ...") on malformed text. The merge is all or nothing: on
// malformed text the tree is left as it was.
void mergeRegText(RegistryTree& tree, std::string_view regText, std::string_view rootName);
void mergeRegText(RegistryTree& tree, const DecodedRegText& regText, std::string_view rootName);

// The one stable 8-bit form: keys sorted without regard to case, values in their order, the text
// types' hex data as UTF-16LE (bytes that are not UTF-8 as U+DC80..U+DCFF, so they come back).
// The root's key line is written when it has values, or always with includeRoot.
std::string toRegText(const RegistryTree& tree, std::string_view rootName, bool includeRoot = false);
// The same, and where each key line starts in it (the offset of its '['), in order.
std::string toRegText(const RegistryTree& tree, std::string_view rootName, std::vector<std::size_t>& keyLines);

}  // namespace host
