#include "host/registry_tree.h"

#include <algorithm>
#include <utility>

#include "host/text.h"

namespace host {
namespace {

// A name that cannot be written on one line of .reg text is refused everywhere, so that every
// tree has a text form.
bool hasLineBreak(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

// Lengths count UTF-16 code units, as Windows counts them.
bool validKeyName(std::string_view name) {
    return !name.empty() && utf16Length(name) <= kMaxKeyNameLength && !hasLineBreak(name);
}

bool validValueName(std::string_view name) {
    return utf16Length(name) <= kMaxValueNameLength && !hasLineBreak(name);
}

// The names of a key path; nothing when a name is invalid or the path deeper than the limit.
std::optional<std::vector<std::string_view>> splitPath(std::string_view path) {
    // The names are views into the caller's text, so they hold only as long as path does.
    std::vector<std::string_view> names;
    if (path.empty()) return names;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        std::string_view name =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!validKeyName(name) || names.size() == kMaxKeyDepth) return std::nullopt;
        names.push_back(name);
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

}  // namespace

// Walks recurse at most kMaxKeyDepth deep: no path in ever makes a deeper tree.
struct RegistryTree::Node {
    struct Entry {
        std::string name;  // as first spelled
        RegistryValue value;
        std::uint64_t order;  // when first set, so values keep their order
    };
    std::string name;  // as first spelled
    std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
    std::map<std::string, Entry> values;                     // by folded name
    // Goes up only, even when values are deleted, so no two entries share a number and a value
    // deleted and set again comes last.
    std::uint64_t nextOrder = 0;

    // Children are held by unique_ptr, so a copy has to clone each subtree; nextOrder goes along
    // so that values added later to the copy still come last.
    std::unique_ptr<Node> clone() const {
        auto copy = std::make_unique<Node>();
        copy->name = name;
        copy->values = values;
        copy->nextOrder = nextOrder;
        for (const auto& [key, child] : children) copy->children.emplace(key, child->clone());
        return copy;
    }

    // An existing value keeps its spelling and place.
    void set(std::string_view valueName, RegistryValue value) {
        // try_emplace leaves an entry already there untouched, so only its value is replaced
        // below. Setting Path and then PATH keeps one entry, spelled Path, with its first number.
        auto [slot, inserted] = values.try_emplace(foldCase(valueName), Entry{std::string(valueName), {}, nextOrder});
        if (inserted) ++nextOrder;
        slot->second.value = std::move(value);
    }

    std::vector<const Entry*> orderedValues() const {
        std::vector<const Entry*> entries;
        entries.reserve(values.size());
        for (const auto& [key, entry] : values) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
        return entries;
    }
};

RegistryTree::RegistryTree() : root_(std::make_unique<Node>()) {}
// Defined here, where Node is complete, because unique_ptr needs the whole type to delete it.
RegistryTree::~RegistryTree() = default;
// Moving takes the root along and leaves the source without one, so a moved-from tree may only be
// assigned to or destroyed.
RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;
RegistryTree::RegistryTree(const RegistryTree& other) : root_(other.root_->clone()) {}
RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    if (this != &other) root_ = other.root_->clone();
    return *this;
}

// Const, yet it hands out a Node that can be changed, since constness does not reach through
// root_; setValue and the deletions rely on this.
RegistryTree::Node* RegistryTree::find(std::string_view path) const {
    auto names = splitPath(path);
    if (!names) return nullptr;
    Node* node = root_.get();
    for (auto name : *names) {
        auto found = node->children.find(foldCase(name));
        if (found == node->children.end()) return nullptr;
        node = found->second.get();
    }
    return node;
}

bool RegistryTree::keyExists(std::string_view path) const { return find(path) != nullptr; }

bool RegistryTree::createKey(std::string_view path) { return createNode(path) != nullptr; }

RegistryTree::Node* RegistryTree::createNode(std::string_view path) {
    auto names = splitPath(path);
    // The whole path has been checked before the first node is made, so a refused path leaves no
    // parents behind.
    if (!names) return nullptr;
    Node* node = root_.get();
    for (auto name : *names) {
        auto& child = node->children[foldCase(name)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = std::string(name);
        }
        node = child.get();
    }
    return node;
}

RegistryTree::DeleteResult RegistryTree::deleteKey(std::string_view path) {
    // The root is not a key of its own: it cannot go.
    auto names = splitPath(path);
    if (!names || names->empty()) return DeleteResult::NotFound;
    std::string_view last = names->back();
    // Cuts off the last name and the backslash before it, if there is one: A\B has 3 - 1 - 1 = 1
    // character left, A, while A alone leaves the empty path, the root.
    Node* parent = find(path.substr(0, path.size() - last.size() - (names->size() > 1 ? 1 : 0)));
    if (!parent) return DeleteResult::NotFound;
    auto found = parent->children.find(foldCase(last));
    if (found == parent->children.end()) return DeleteResult::NotFound;
    if (!found->second->children.empty()) return DeleteResult::HasSubkeys;
    parent->children.erase(found);
    return DeleteResult::Deleted;
}

bool RegistryTree::deleteBranch(std::string_view path) {
    auto names = splitPath(path);
    if (!names || names->empty()) return false;
    std::string_view last = names->back();
    Node* parent = find(path.substr(0, path.size() - last.size() - (names->size() > 1 ? 1 : 0)));
    return parent && parent->children.erase(foldCase(last)) > 0;
}

std::optional<RegistryTree> RegistryTree::branch(std::string_view path) const {
    const Node* node = find(path);
    if (!node) return std::nullopt;
    RegistryTree copy;
    copy.root_ = node->clone();
    // The copied key is now a root, whose name is empty; operator== compares names, so a kept one
    // would make the branch unequal to the same tree built from scratch.
    copy.root_->name.clear();
    return copy;
}

std::size_t RegistryTree::subkeyCount(std::string_view path) const {
    const Node* node = find(path);
    return node ? node->children.size() : 0;
}

std::vector<std::string> RegistryTree::subkeyNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Node* node = find(path))
        for (const auto& [key, child] : node->children) names.push_back(child->name);
    return names;
}

std::optional<RegistryValue> RegistryTree::value(std::string_view keyPath, std::string_view name) const {
    const Node* node = find(keyPath);
    if (!node) return std::nullopt;
    auto found = node->values.find(foldCase(name));
    if (found == node->values.end()) return std::nullopt;
    return found->second.value;
}

bool RegistryTree::setValue(std::string_view keyPath, std::string_view name, RegistryValue value) {
    // The key must exist already: unlike createAndOpen, this makes none.
    Node* node = find(keyPath);
    if (!node || !validValueName(name)) return false;
    node->set(name, std::move(value));
    return true;
}

bool RegistryTree::deleteValue(std::string_view keyPath, std::string_view name) {
    Node* node = find(keyPath);
    return node && node->values.erase(foldCase(name)) > 0;
}

std::vector<std::string> RegistryTree::valueNames(std::string_view keyPath) const {
    std::vector<std::string> names;
    if (const Node* node = find(keyPath))
        for (const Node::Entry* entry : node->orderedValues()) names.push_back(entry->name);
    return names;
}

bool RegistryTree::isValidKeyPath(std::string_view path) { return splitPath(path).has_value(); }

bool RegistryTree::isValidValueName(std::string_view name) { return validValueName(name); }

std::optional<RegistryTree::OpenKey> RegistryTree::createAndOpen(std::string_view path) {
    // Each node is allocated on its own, so its address stays the same while other keys are added.
    Node* node = createNode(path);
    if (!node) return std::nullopt;
    return OpenKey(node);
}

bool RegistryTree::OpenKey::setValue(std::string_view name, RegistryValue value) {
    if (!validValueName(name)) return false;
    node_->set(name, std::move(value));
    return true;
}

bool RegistryTree::OpenKey::deleteValue(std::string_view name) { return node_->values.erase(foldCase(name)) > 0; }

void RegistryTree::walk(Visitor& visitor) const {
    auto visit = [&](auto& self, const Node& node) -> void {
        std::vector<ValueView> values;
        const auto entries = node.orderedValues();
        values.reserve(entries.size());
        // The views point into the nodes and the vector lasts only for this key's visit, so a
        // visitor copies what it wants to keep and must not change the tree meanwhile.
        for (const Node::Entry* entry : entries) values.push_back({entry->name, &entry->value});
        visitor.enter(node.name, values);
        for (const auto& [key, child] : node.children) self(self, *child);
        visitor.leave();
    };
    visit(visit, *root_);
}

bool operator==(const RegistryTree& a, const RegistryTree& b) {
    auto same = [](auto& self, const RegistryTree::Node& x, const RegistryTree::Node& y) -> bool {
        if (x.name != y.name || x.values.size() != y.values.size() || x.children.size() != y.children.size())
            return false;
        auto xs = x.orderedValues();
        auto ys = y.orderedValues();
        // Entries are compared by place, not by number: with a set first and then deleted, b has
        // number 1 yet equals the b numbered 0 in a tree that never had a.
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (xs[i]->name != ys[i]->name || xs[i]->value != ys[i]->value) return false;
        for (auto i = x.children.begin(), j = y.children.begin(); i != x.children.end(); ++i, ++j)
            if (i->first != j->first || !self(self, *i->second, *j->second)) return false;
        return true;
    };
    return same(same, *a.root_, *b.root_);
}

RegistryValue regString(std::string_view text, std::uint32_t type) {
    RegistryValue v{type, std::vector<std::uint8_t>(text.begin(), text.end())};
    // The closing NUL belongs to the data: ab is stored as 61 62 00.
    v.data.push_back(0);
    return v;
}

std::optional<std::string> regStringText(const RegistryValue& value) {
    if (value.type != 1 && value.type != 2) return std::nullopt;
    return std::string(value.data.begin(), std::find(value.data.begin(), value.data.end(), 0));
}

RegistryValue regDword(std::uint32_t d) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    return {4, {std::uint8_t(d), std::uint8_t(d >> 8), std::uint8_t(d >> 16), std::uint8_t(d >> 24)}};
}

RegistryValue regBinary(std::vector<std::uint8_t> bytes) { return {3, std::move(bytes)}; }

}  // namespace host
