#include "host/reg_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/text.h"

namespace host {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";

bool hasLineBreak(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

// 1 to 8 hex digits, the whole text.
std::optional<std::uint32_t> parseHex32(std::string_view text) {
    if (text.size() > 8) return std::nullopt;
    const std::optional<std::uint64_t> value = parseDigits(text, 16);
    if (!value) return std::nullopt;
    return std::uint32_t(*value);
}

// UTF-16LE data of a text type as the 8-bit text the tree holds. Bytes that are not UTF-8 travel
// through UTF-16 escaped (see utf16FromUtf8), so any data of a text type comes back byte for byte.
std::string utf16ToUtf8(const std::uint8_t* bytes, std::size_t count) {
    return utf8FromUtf16(utf16FromLittleEndian(bytes, count), LoneSurrogates::Unescaped);
}

// Text data as UTF-16LE, what a "Version 5.00" file holds for the text types.
std::vector<std::uint8_t> utf8ToUtf16(const std::vector<std::uint8_t>& text) {
    return littleEndianFromUtf16(utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
}

// What one line (or a value with its continuation lines) of .reg text asks for. A value's key is
// the last key line's: never a copy of the path for each value.
struct Operation {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    std::size_t line;
    std::string_view path;  // of a key line, in the text
    std::string name;
    RegistryValue value;
};

[[noreturn]] void malformed(std::size_t line, const std::string& why) { throw RegTextError(line, why); }

// A quoted text with the escapes \\ and \" at the start of `text`; `text` is left after it.
// Out is a string for names and the bytes of a value for data.
template <class Out = std::string>
Out parseQuoted(std::string_view& text, std::size_t line, std::size_t room = 0) {
    // Its length first, so that the text is made in one allocation (room: bytes to add after it).
    std::size_t end = 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    Out out;
    out.reserve(std::min(end, text.size()) + room);
    std::size_t i = 1;  // past the opening quote
    while (true) {
        if (i >= text.size()) malformed(line, "unterminated quoted text");
        char c = text[i++];
        if (c == '"') break;
        if (c == '\\') {
            if (i >= text.size() || (text[i] != '\\' && text[i] != '"'))
                malformed(line, "unknown escape in quoted text");
            c = text[i++];
        }
        out.push_back(c);
    }
    text.remove_prefix(i);
    return out;
}

std::vector<std::uint8_t> parseHexList(std::string_view text, std::size_t line) {
    std::vector<std::uint8_t> bytes;
    text = trimmed(text);
    if (text.empty()) return bytes;
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        if (item.empty() || item.size() > 2) malformed(line, "bad byte in hex list");
        auto v = parseHex32(item);
        if (!v) malformed(line, "bad byte in hex list");
        bytes.push_back(std::uint8_t(*v));
        if (comma == std::string_view::npos) return bytes;
        text.remove_prefix(comma + 1);
    }
}

// The key path a key line's inside names under the root; malformed when outside it or invalid.
std::string_view keyPathOf(std::string_view inner, std::string_view rootName, std::size_t lineNo) {
    std::string_view path;
    if (equalIgnoringCase(inner, rootName)) {
        path = {};
    } else if (startsWithIgnoringCase(inner, rootName) && inner.size() > rootName.size() &&
               inner[rootName.size()] == '\\') {
        path = inner.substr(rootName.size() + 1);
    } else {
        malformed(lineNo, "key outside " + std::string(rootName));
    }
    if (RegistryTree::isValidKeyPath(path)) return path;
    // Say which limit a well-formed path broke, so a person can mend the file.
    std::size_t depth = 1;
    for (std::size_t start = 0;; ++depth) {
        std::size_t end = path.find('\\', start);
        std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (utf16Length(name) > kMaxKeyNameLength)
            malformed(lineNo, "key name longer than " + std::to_string(kMaxKeyNameLength) + " characters");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (depth > kMaxKeyDepth) malformed(lineNo, "key nested deeper than " + std::to_string(kMaxKeyDepth));
    malformed(lineNo, "malformed key path");
}

// Value data of one of the string types written as hex in a UTF-16 file is UTF-16 too.
bool isTextType(std::uint32_t type) { return type == 1 || type == 2 || type == 7; }

std::vector<Operation> parseRegText(std::string_view regText, bool wide, std::string_view rootName) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= regText.size();) {
        std::size_t end = regText.find('\n', start);
        if (end == std::string_view::npos) end = regText.size();
        lines.push_back(regText.substr(start, end - start));
        start = end + 1;
    }

    std::vector<Operation> ops;
    bool sawHeader = false;
    bool inKey = false;  // false before the first key and after "[-...]"
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        std::string_view text = trimmed(lines[i]);
        if (text.empty() || text[0] == ';') continue;
        if (!sawHeader) {
            if (text != kHeader && text != kOldHeader)
                malformed(lineNo, "expected \"" + std::string(kHeader) + "\" or \"" + std::string(kOldHeader) + "\"");
            sawHeader = true;
            // The text types' hex data is UTF-16 in a "Version 5.00" file, 8-bit in a REGEDIT4 one.
            wide = wide || text == kHeader;
            continue;
        }
        if (text[0] == '[') {
            if (text.back() != ']') malformed(lineNo, "key line without closing ']'");
            std::string_view inner = text.substr(1, text.size() - 2);
            bool remove = !inner.empty() && inner[0] == '-';
            if (remove) inner.remove_prefix(1);
            std::string_view path = keyPathOf(inner, rootName, lineNo);
            if (remove && path.empty()) malformed(lineNo, "the root key cannot be deleted");
            ops.push_back({remove ? Operation::Kind::DeleteKey : Operation::Kind::CreateKey, lineNo, path, {}, {}});
            inKey = !remove;
            continue;
        }
        if (text[0] != '"' && text[0] != '@') malformed(lineNo, "neither a key nor a value");
        if (!inKey) malformed(lineNo, "value outside a key");

        Operation op{Operation::Kind::SetValue, lineNo, {}, {}, {}};
        if (text[0] == '@') text.remove_prefix(1);
        else op.name = parseQuoted(text, lineNo);
        if (hasLineBreak(op.name)) malformed(lineNo, "value name holds a line break");
        if (utf16Length(op.name) > kMaxValueNameLength)
            malformed(lineNo, "value name longer than " + std::to_string(kMaxValueNameLength) + " characters");
        text = trimmed(text);
        if (text.empty() || text[0] != '=') malformed(lineNo, "expected '=' after the value name");
        text = trimmed(text.substr(1));

        if (text == "-") {
            op.kind = Operation::Kind::DeleteValue;
        } else if (!text.empty() && text[0] == '"') {
            // Straight into the value's bytes: a value of 100 MB is not copied once more.
            op.value.type = 1;
            op.value.data = parseQuoted<std::vector<std::uint8_t>>(text, lineNo, 1);
            op.value.data.push_back(0);
            if (!trimmed(text).empty()) malformed(lineNo, "text after the quoted value");
        } else if (startsWithIgnoringCase(text, "dword:")) {
            auto v = parseHex32(trimmed(text.substr(6)));
            if (!v) malformed(lineNo, "bad dword value");
            op.value = regDword(*v);
        } else if (startsWithIgnoringCase(text, "hex")) {
            text.remove_prefix(3);
            std::uint32_t type = 3;
            if (!text.empty() && text[0] == '(') {
                std::size_t close = text.find(')');
                auto t = close == std::string_view::npos ? std::nullopt : parseHex32(text.substr(1, close - 1));
                if (!t) malformed(lineNo, "bad value type in hex(...)");
                type = *t;
                text.remove_prefix(close + 1);
            }
            if (text.empty() || text[0] != ':') malformed(lineNo, "expected ':' after hex");
            std::string list(trimmed(text.substr(1)));
            // A trailing backslash continues the list on the next line.
            while (!list.empty() && list.back() == '\\') {
                list.pop_back();
                if (++i >= lines.size()) malformed(lineNo, "hex list continues past the end");
                list += trimmed(lines[i]);
            }
            op.value.type = type;
            op.value.data = parseHexList(list, lineNo);
            // Odd-length data cannot be UTF-16: it is taken as the bytes it is.
            if (wide && isTextType(type) && op.value.data.size() % 2 == 0) {
                std::string narrow = utf16ToUtf8(op.value.data.data(), op.value.data.size());
                op.value.data.assign(narrow.begin(), narrow.end());
            }
        } else {
            malformed(lineNo, "unknown value data");
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

// Where the writer's text goes when it is only measured: the text is written twice, first to learn
// its length, so that its string is made whole at once (a hive of 100 MB is not copied as it grows).
class Measured {
public:
    Measured& operator+=(std::string_view text) {
        size_ += text.size();
        return *this;
    }
    Measured& operator+=(char) {
        ++size_;
        return *this;
    }
    void append(std::string_view, std::size_t, std::size_t count) { size_ += count; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_ = 0;
};

// "text" with the escapes \\ and \" onto out, in runs between the characters escaped.
template <class Out>
void appendQuoted(Out& out, std::string_view text) {
    out += '"';
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t special = std::min(text.find_first_of("\\\"", start), text.size());
        out.append(text, start, special - start);
        if (special == text.size()) break;
        out += '\\';
        out += text[special];
        start = special + 1;
    }
    out += '"';
}

// Text that survives as "...": one NUL at the end and nothing that would break the line.
bool isPlainText(const std::vector<std::uint8_t>& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n') return false;
    return true;
}

// A value's data as .reg text onto out, written where it goes: a value of 100 MB is not made as a
// text of its own first.
template <class Out>
void appendValueText(Out& out, const RegistryValue& v) {
    if (v.type == 1 && isPlainText(v.data)) {
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        return;
    }
    char buffer[32];
    if (v.type == 4 && v.data.size() == 4) {
        std::uint32_t d = std::uint32_t(v.data[0]) | std::uint32_t(v.data[1]) << 8 |
                          std::uint32_t(v.data[2]) << 16 | std::uint32_t(v.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
        out += buffer;
        return;
    }
    if (v.type == 3) {
        out += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer;
    }
    const std::vector<std::uint8_t> wideText = isTextType(v.type) ? utf8ToUtf16(v.data) : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t>& data = isTextType(v.type) ? wideText : v.data;
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) out += (i % 24 == 0) ? ",\\\n  " : ",";
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0xF];
    }
}

}  // namespace

RegTextError::RegTextError(std::size_t line, const std::string& reason)
    : std::invalid_argument("line " + std::to_string(line) + ": " + reason), line_(line), reason_(reason) {}

DecodedRegText decodeRegText(std::string_view bytes) {
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE)
        return {utf16ToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2), true};
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return {std::string(bytes), false};
}

DecodedRegText decodeRegText(std::string&& bytes) {
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE)
        return decodeRegText(std::string_view(bytes));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return {std::move(bytes), false};
}

namespace {

// Every path and name was checked while parsing: nothing fails here, so the tree changes in place.
void apply(RegistryTree& tree, std::vector<Operation>& ops) {
    std::optional<RegistryTree::OpenKey> key;  // the last key line's
    for (auto& op : ops) {
        switch (op.kind) {
            case Operation::Kind::CreateKey: key = tree.createAndOpen(op.path); break;
            case Operation::Kind::DeleteKey: tree.deleteBranch(op.path); key.reset(); break;
            case Operation::Kind::SetValue: key->setValue(op.name, std::move(op.value)); break;
            case Operation::Kind::DeleteValue: key->deleteValue(op.name); break;
        }
    }
}

// The .reg text of a tree, written as the walk goes. One path buffer grows and shrinks on the way
// down and up.
template <class Out>
class Writer : public RegistryTree::Visitor {
public:
    Writer(Out& out, std::string_view rootName, bool includeRoot, std::vector<std::size_t>* keyLines)
        : out_(out), path_(rootName), includeRoot_(includeRoot), keyLines_(keyLines) {}

    void enter(std::string_view name, const std::vector<RegistryTree::ValueView>& values) override {
        const bool isRoot = lengths_.empty();
        lengths_.push_back(path_.size());
        if (!isRoot) {
            path_ += '\\';
            path_ += name;
        }
        // Every key gets its line, empty ones too, so they survive; the root only when it has values.
        if (isRoot && !includeRoot_ && values.empty()) return;
        out_ += "\n[";
        if (keyLines_) keyLines_->push_back(out_.size() - 1);
        out_ += path_;
        out_ += "]\n";
        for (const auto& value : values) {
            if (value.name.empty()) out_ += '@'; else appendQuoted(out_, value.name);
            out_ += '=';
            appendValueText(out_, *value.value);
            out_ += '\n';
        }
    }

    void leave() override {
        path_.resize(lengths_.back());
        lengths_.pop_back();
    }

private:
    Out& out_;
    std::string path_;
    std::vector<std::size_t> lengths_;  // of the path before each key entered
    bool includeRoot_;
    std::vector<std::size_t>* keyLines_;
};

}  // namespace

void mergeRegText(RegistryTree& tree, std::string_view regText, std::string_view rootName) {
    if (regText.size() >= 2 && std::uint8_t(regText[0]) == 0xFF && std::uint8_t(regText[1]) == 0xFE) {
        mergeRegText(tree, decodeRegText(regText), rootName);
        return;
    }
    // 8-bit text is read where it lies, not copied first.
    if (regText.starts_with("\xEF\xBB\xBF")) regText.remove_prefix(3);
    // The merge is all or nothing: parsing throws before the tree changes.
    std::vector<Operation> ops = parseRegText(regText, false, rootName);
    apply(tree, ops);
}

void mergeRegText(RegistryTree& tree, const DecodedRegText& regText, std::string_view rootName) {
    std::vector<Operation> ops = parseRegText(regText.text, regText.wide, rootName);
    apply(tree, ops);
}

namespace {

std::string writeRegText(const RegistryTree& tree, std::string_view rootName, bool includeRoot,
                         std::vector<std::size_t>* keyLines) {
    Measured length;
    length += kHeader;
    length += '\n';
    Writer<Measured> measure(length, rootName, includeRoot, nullptr);
    tree.walk(measure);
    std::string out;
    out.reserve(length.size());
    out += kHeader;
    out += '\n';
    Writer<std::string> writer(out, rootName, includeRoot, keyLines);
    tree.walk(writer);
    return out;
}

}  // namespace

std::string toRegText(const RegistryTree& tree, std::string_view rootName, bool includeRoot) {
    return writeRegText(tree, rootName, includeRoot, nullptr);
}

std::string toRegText(const RegistryTree& tree, std::string_view rootName, std::vector<std::size_t>& keyLines) {
    keyLines.clear();
    return writeRegText(tree, rootName, false, &keyLines);
}

}  // namespace host
