// One registry hive as data: keys and values, names compared without regard to case, with the
// text form of .reg files ("Windows Registry Editor Version 5.00") to seed and store it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct RegistryValue {
    std::uint32_t type = 0;             // REG_SZ (1), REG_EXPAND_SZ (2), REG_BINARY (3), REG_DWORD (4), REG_MULTI_SZ (7)
    std::vector<std::uint8_t> data;     // as RegQueryValueExA returns it (text with its NUL)
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// Paths are backslash-separated, relative to the hive's root; "" is the root itself.
class RegistryTree {
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;
    RegistryTree(const RegistryTree& other);
    RegistryTree& operator=(const RegistryTree& other);

    bool keyExists(std::string_view path) const;
    // Creates the key and its missing parents; false when the path is malformed.
    bool createKey(std::string_view path);
    enum class DeleteResult { Deleted, NotFound, HasSubkeys };
    DeleteResult deleteKey(std::string_view path);
    std::size_t subkeyCount(std::string_view path) const;
    std::vector<std::string> subkeyNames(std::string_view path) const;

    // Value name "" is the key's default value.
    std::optional<RegistryValue> value(std::string_view keyPath, std::string_view name) const;
    bool setValue(std::string_view keyPath, std::string_view name, RegistryValue value);
    bool deleteValue(std::string_view keyPath, std::string_view name);
    std::vector<std::string> valueNames(std::string_view keyPath) const;

    // .reg text. Key lines name the hive root (e.g. "[HKEY_LOCAL_MACHINE\Software\x]"); the
    // root's name is passed so lines of other hives are refused. "[-...]" deletes a key and
    // "name"=- a value. Throws std::invalid_argument with the line number on malformed text.
    // The merge is all or nothing: on malformed text the tree is left as it was.
    void merge(std::string_view regText, std::string_view rootName);
    std::string toRegText(std::string_view rootName) const;

    friend bool operator==(const RegistryTree& a, const RegistryTree& b);

private:
    struct Node;
    Node* find(std::string_view path) const;  // null when missing or malformed
    std::unique_ptr<Node> root_;
};

// Helpers to build values.
RegistryValue regString(std::string_view text, std::uint32_t type = 1);
RegistryValue regDword(std::uint32_t v);
RegistryValue regBinary(std::vector<std::uint8_t> bytes);

}  // namespace host
