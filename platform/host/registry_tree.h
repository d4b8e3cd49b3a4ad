// One registry hive as data: keys and values, names compared without regard to case, with the
// text form of .reg files ("Windows Registry Editor Version 5.00") to seed and store it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct RegistryValue {
    std::uint32_t type = 0;             // REG_SZ (1), REG_EXPAND_SZ (2), REG_BINARY (3), REG_DWORD (4), REG_MULTI_SZ (7)
    std::vector<std::uint8_t> data;     // as RegQueryValueExA returns it (text with its NUL)
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The registry's own limits, held on every path in so that no tree is deeper than the code that
// walks it recursively can bear. Lengths count UTF-16 code units, as Windows does.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxKeyDepth = 512;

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

// Paths are backslash-separated, relative to the hive's root; "" is the root itself. Values keep
// the order they were first set in; subkeys are ordered by their case-folded names.
class RegistryTree {
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;
    RegistryTree(const RegistryTree& other);
    RegistryTree& operator=(const RegistryTree& other);

    bool keyExists(std::string_view path) const;
    // Creates the key and its missing parents; false when the path is malformed, a name is longer
    // than kMaxKeyNameLength or the key would be deeper than kMaxKeyDepth.
    bool createKey(std::string_view path);
    enum class DeleteResult { Deleted, NotFound, HasSubkeys };
    DeleteResult deleteKey(std::string_view path);
    // Removes the key with all its subkeys (what reg delete and "[-key]" do); false when missing.
    bool deleteBranch(std::string_view path);
    // A copy of the key and everything below it, as a tree of its own; nothing when missing.
    std::optional<RegistryTree> branch(std::string_view path) const;
    std::size_t subkeyCount(std::string_view path) const;
    std::vector<std::string> subkeyNames(std::string_view path) const;

    // Value name "" is the key's default value; a name longer than kMaxValueNameLength is refused.
    std::optional<RegistryValue> value(std::string_view keyPath, std::string_view name) const;
    bool setValue(std::string_view keyPath, std::string_view name, RegistryValue value);
    bool deleteValue(std::string_view keyPath, std::string_view name);
    std::vector<std::string> valueNames(std::string_view keyPath) const;

    // .reg text ("Windows Registry Editor Version 5.00" or "REGEDIT4", in any form decodeRegText
    // takes). Key lines name the hive root (e.g. "[HKEY_LOCAL_MACHINE\Software\x]"); the root's
    // name is passed so lines of other hives are refused. "[-...]" deletes a key and "name"=- a
    // value. Throws RegTextError (a std::invalid_argument, "line N: ...") on malformed text. The
    // merge is all or nothing: on malformed text the tree is left as it was.
    void merge(std::string_view regText, std::string_view rootName);
    void merge(const DecodedRegText& regText, std::string_view rootName);
    // The one stable 8-bit form: keys sorted without regard to case, values in their order, the
    // text types' hex data as UTF-16LE (bytes that are not UTF-8 as U+DC80..U+DCFF, so they come
    // back). The root's key line is written when it has values, or always with includeRoot.
    std::string toRegText(std::string_view rootName, bool includeRoot = false) const;

    friend bool operator==(const RegistryTree& a, const RegistryTree& b);

private:
    struct Node;
    Node* find(std::string_view path) const;  // null when missing or malformed
    Node* createNode(std::string_view path);  // with its missing parents; null when malformed
    void mergeText(std::string_view text, bool wide, std::string_view rootName);
    std::unique_ptr<Node> root_;
};

// Helpers to build values.
RegistryValue regString(std::string_view text, std::uint32_t type = 1);
RegistryValue regDword(std::uint32_t v);
RegistryValue regBinary(std::vector<std::uint8_t> bytes);

}  // namespace host
