// One registry hive as data: keys and values, names compared without regard to case. Its text
// form, the .reg file, is in host/reg_text.h.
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

// The registry's own limits, held on every path in so that no tree is deeper than the code that
// walks it recursively can bear. Lengths count UTF-16 code units, as Windows does.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxKeyDepth = 512;

// Paths are backslash-separated, relative to the hive's root; "" is the root itself. Values keep
// the order they were first set in; subkeys are ordered by their case-folded names.
class RegistryTree {
    struct Node;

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

    // Whether createKey would take this path (names and depth within the limits).
    static bool isValidKeyPath(std::string_view path);
    // Whether setValue would take this name (its length in UTF-16 units within the limit, no line
    // break): the one rule of every path a value name comes in by.
    static bool isValidValueName(std::string_view name);

    // A key to change several values of, its path walked once (a .reg file's key line and the
    // values below it). Valid until that key or one above it is deleted.
    class OpenKey {
    public:
        bool setValue(std::string_view name, RegistryValue value);  // as RegistryTree::setValue
        bool deleteValue(std::string_view name);

    private:
        friend class RegistryTree;
        explicit OpenKey(Node* node) : node_(node) {}
        Node* node_;
    };
    // Creates the key as createKey does and opens it; nothing where createKey fails.
    std::optional<OpenKey> createAndOpen(std::string_view path);

    // What a walk shows of a value: its name as first spelled, and the value.
    struct ValueView {
        std::string_view name;
        const RegistryValue* value;
    };
    // Is shown every key depth first: enter with the key's name (the root's is "") and its values
    // in their order, then its subkeys in their order, then leave.
    class Visitor {
    public:
        virtual void enter(std::string_view name, const std::vector<ValueView>& values) = 0;
        virtual void leave() = 0;

    protected:
        ~Visitor() = default;
    };
    void walk(Visitor& visitor) const;

    friend bool operator==(const RegistryTree& a, const RegistryTree& b);

private:
    Node* find(std::string_view path) const;  // null when missing or malformed
    Node* createNode(std::string_view path);  // with its missing parents; null when malformed
    std::unique_ptr<Node> root_;
};

// Helpers to build values.
RegistryValue regString(std::string_view text, std::uint32_t type = 1);
RegistryValue regDword(std::uint32_t v);
RegistryValue regBinary(std::vector<std::uint8_t> bytes);
// A string value's text (REG_SZ, REG_EXPAND_SZ) up to its terminating NUL; nothing for another type.
std::optional<std::string> regStringText(const RegistryValue& value);

}  // namespace host
