#include "win32/version_info.h"

#include "host/text.h"
#include "win32api/resource_constants.h"
#include "win32/template_reader.h"

namespace win32 {
namespace {

// One node of the tree: wLength, wValueLength, wType, key, then value and children, each
// starting on a DWORD boundary.
struct Node {
    std::string key;
    bool text = false;
    std::span<const std::uint8_t> value;
    std::vector<Node> children;
};

// Reads the node at the start of `bytes`, which may run on past it into its siblings. On failure
// `why` holds the reason from the innermost node that failed, and the callers above pass it on
// untouched.
std::optional<Node> readNode(std::span<const std::uint8_t> bytes, int depth, std::string& why) {
    ByteReader in(bytes);
    std::uint16_t length = in.u16();
    std::uint16_t valueLength = in.u16();
    std::uint16_t type = in.u16();
    if (depth > kMaxVersionNesting) {
        why = "version nodes nested deeper than " + std::to_string(kMaxVersionNesting);
        return std::nullopt;
    }
    if (in.failed() || length < 6 || length > bytes.size()) {
        why = "a version node's length is wrong";
        return std::nullopt;
    }
    // Reading is confined to the node's own length, so a key or value that overruns it fails here
    // instead of taking bytes from a sibling.
    ByteReader node(bytes.first(length));
    node.seek(6);
    Node n;
    n.key = node.text();
    n.text = type == 1;
    node.align4();
    // Text values count characters, binary ones bytes.
    std::size_t valueBytes = n.text ? std::size_t(valueLength) * 2 : valueLength;
    n.value = node.bytes(valueBytes);
    if (node.failed()) {
        why = "version node \"" + n.key + "\" is cut short";
        return std::nullopt;
    }
    for (;;) {
        // Children start at multiples of 4 from this node's start: an offset of 41 gives 44.
        // Rounding may step past the end when only padding is left, which ends the loop.
        std::size_t next = (node.offset() + 3) & ~std::size_t(3);
        if (next >= length) break;
        auto child = readNode(bytes.subspan(next, length - next), depth + 1, why);
        if (!child) return std::nullopt;
        // The child's length was checked by readNode to be at least 6, so these two bytes exist
        // and the loop moves forward each time.
        std::uint16_t childLength = std::uint16_t(bytes[next] | (bytes[next + 1] << 8));
        node.seek(next + childLength);
        n.children.push_back(std::move(*child));
    }
    return n;
}

// Stops at the first null unit, or at the end if there is none; an odd last byte is ignored.
std::string textValue(std::span<const std::uint8_t> value) {
    std::u16string units;
    for (std::size_t k = 0; k + 1 < value.size(); k += 2) {
        char16_t c = char16_t(value[k] | (value[k + 1] << 8));
        if (c == 0) break;
        units += c;
    }
    return host::utf8FromUtf16(units);
}

}  // namespace

std::optional<std::string> VersionInfo::string(std::string_view key) const {
    if (stringTables.empty()) return std::nullopt;
    for (const auto& [k, v] : stringTables.front().strings)
        if (k == key) return v;
    return std::nullopt;
}

std::optional<VersionInfo> parseVersionInfo(std::span<const std::uint8_t> bytes, std::string* why) {
    std::string reason;
    auto root = readNode(bytes, 1, reason);
    // Resetting root skips the size check, so the first reason stands. 52 bytes are the 13 fields
    // of 4 bytes read below.
    if (root && root->key != "VS_VERSION_INFO") reason = "not version information", root.reset();
    if (root && root->value.size() != 52) reason = "the fixed file information is missing", root.reset();
    if (!root) {
        if (why) *why = reason;
        return std::nullopt;
    }
    VersionInfo info;
    ByteReader fixed(root->value);
    // Listed in stored order, since the loop reads them one after another.
    std::uint32_t* fields[] = {&info.fixed.signature, &info.fixed.structVersion, &info.fixed.fileVersionMS,
                               &info.fixed.fileVersionLS, &info.fixed.productVersionMS,
                               &info.fixed.productVersionLS, &info.fixed.fileFlagsMask,
                               &info.fixed.fileFlags, &info.fixed.fileOS, &info.fixed.fileType,
                               &info.fixed.fileSubtype, &info.fixed.fileDateMS, &info.fixed.fileDateLS};
    for (std::uint32_t* field : fields) *field = fixed.u32();
    if (info.fixed.signature != VS_FFI_SIGNATURE) {
        if (why) *why = "the fixed file information has a wrong signature";
        return std::nullopt;
    }
    for (const Node& block : root->children) {
        if (block.key == "StringFileInfo") {
            for (const Node& table : block.children) {
                VersionStringTable t;
                t.language = table.key;
                for (const Node& s : table.children) t.strings.emplace_back(s.key, textValue(s.value));
                info.stringTables.push_back(std::move(t));
            }
        } else if (block.key == "VarFileInfo") {
            for (const Node& var : block.children) {
                if (var.key != "Translation") continue;
                // Each pair takes 4 bytes, low byte first: 09 04 B0 04 gives 0x0409 and 0x04B0. A
                // shorter remainder is dropped.
                for (std::size_t k = 0; k + 3 < var.value.size(); k += 4)
                    info.translations.emplace_back(std::uint16_t(var.value[k] | (var.value[k + 1] << 8)),
                                                   std::uint16_t(var.value[k + 2] | (var.value[k + 3] << 8)));
            }
        }
    }
    return info;
}

}  // namespace win32
