// The statements of a resource script, each turned into the bytes its resource holds.
//
// Layouts follow the platform's formats: DLGTEMPLATEEX/DLGITEMTEMPLATEEX for DIALOGEX,
// GRPICONDIR plus one RT_ICON per image for ICON, VS_VERSIONINFO for VERSIONINFO.
#include "compile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "tokens.h"

namespace rescomp {
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t RT_ICON = 3;
constexpr std::uint16_t RT_DIALOG = 5;
constexpr std::uint16_t RT_RCDATA = 10;
constexpr std::uint16_t RT_GROUP_ICON = 14;
constexpr std::uint16_t RT_VERSION = 16;

constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t DS_SETFONT = 0x40;

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool same(const std::string& a, const char* b) { return upper(a) == upper(b); }

std::u16string utf16(const std::string& s, const Location& at) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= s.size())
            throw Error(at, "text is not UTF-8");
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char more = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((more & 0xC0) != 0x80) throw Error(at, "text is not UTF-8");
            code = (code << 6) | (more & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

// Little-endian bytes, as the resources are stored.
struct Bytes {
    std::vector<std::uint8_t> data;
    void u8(std::uint32_t v) { data.push_back(std::uint8_t(v)); }
    void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
    void text(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        u16(0);
    }
    void nameOrId(const NameOrId& n, const Location& at) {
        if (n.isId() && n.id == 0) u16(0);
        else if (n.isId()) u16(0xFFFF), u16(n.id);
        else text(utf16(n.text, at));
    }
    void align4() {
        while (data.size() % 4) u8(0);
    }
    void put16(std::size_t at, std::uint32_t v) {
        data[at] = std::uint8_t(v);
        data[at + 1] = std::uint8_t(v >> 8);
    }
    void append(const std::vector<std::uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
};

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint16_t(d[at] | (d[at + 1] << 8));
}

struct ControlKind {
    const char* keyword;
    std::uint16_t classOrdinal;
    std::uint32_t style;
    bool hasText;
};

// The control statements and the styles each gives before the script's own.
constexpr ControlKind controlKinds[] = {
    {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true},
    {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
    {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true},
    {"RADIOBUTTON", 0x80, 0x4, true},
    {"AUTORADIOBUTTON", 0x80, 0x9, true},
    {"GROUPBOX", 0x80, 0x7, true},
    {"LTEXT", 0x82, 0x0 | WS_GROUP, true},
    {"CTEXT", 0x82, 0x1 | WS_GROUP, true},
    {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
    {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
};

// The predefined window classes that templates name by ordinal.
std::optional<std::uint16_t> classOrdinal(const std::string& name) {
    static const std::pair<const char*, std::uint16_t> classes[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82},
        {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    for (const auto& [className, ordinal] : classes)
        if (same(name, className)) return ordinal;
    return std::nullopt;
}

// One node of a VS_VERSIONINFO tree.
struct VersionNode {
    std::string key;
    bool text = true;  // wType: 1 for text and blocks, 0 for binary values
    std::vector<std::uint8_t> value;
    std::uint16_t valueLength = 0;  // in characters for text, in bytes otherwise
    std::vector<VersionNode> children;
    Location at;

    std::vector<std::uint8_t> bytes() const {
        Bytes b;
        b.u16(0);
        b.u16(valueLength);
        b.u16(text ? 1 : 0);
        b.text(utf16(key, at));
        b.align4();
        b.append(value);
        for (const VersionNode& child : children) {
            b.align4();
            b.append(child.bytes());
        }
        b.put16(0, std::uint16_t(b.data.size()));
        return b.data;
    }
};

class Parser {
public:
    Parser(Source source, const fs::path& script, std::vector<fs::path> includeDirs)
        : tokens_(std::move(source.tokens)), script_(script), includeDirs_(std::move(includeDirs)) {
        for (auto& include : source.includes) out_.dependencies.push_back(include);
    }

    Compiled run() {
        while (peek().kind != Kind::End) statement();
        return std::move(out_);
    }

private:
    // --- tokens ---------------------------------------------------------------------------
    const Token& peek(std::size_t ahead = 0) const {
        return tokens_[std::min(i_ + ahead, tokens_.size() - 1)];
    }
    const Token& next() {
        const Token& t = peek();
        if (t.kind != Kind::End) ++i_;
        return t;
    }
    static std::string describe(const Token& t) {
        switch (t.kind) {
            case Kind::End: return "end of file";
            case Kind::String: return "\"" + t.text + "\"";
            default: return "'" + t.text + "'";
        }
    }
    [[noreturn]] void fail(const std::string& expected) const {
        throw Error(peek().at, "expected " + expected + ", found " + describe(peek()));
    }
    bool isWord(const char* word, std::size_t ahead = 0) const {
        return peek(ahead).kind == Kind::Identifier && same(peek(ahead).text, word);
    }
    bool isPunct(const char* p) const { return peek().kind == Kind::Punct && peek().text == p; }
    bool accept(const char* p) {
        if (!isPunct(p)) return false;
        ++i_;
        return true;
    }
    void comma(const std::string& before) {
        if (!accept(",")) fail("',' after " + before);
    }
    void begin(const std::string& what) {
        if (isWord("BEGIN") || isPunct("{")) next();
        else fail("BEGIN to open " + what);
    }
    bool atEnd() const { return isWord("END") || isPunct("}"); }
    std::string string(const std::string& what) {
        if (peek().kind != Kind::String) fail(what + " in quotes");
        return next().text;
    }

    // --- expressions ----------------------------------------------------------------------
    std::int64_t primary() {
        const Token& t = peek();
        if (t.kind == Kind::Number) return next().number;
        if (accept("(")) {
            std::int64_t v = expression();
            if (!accept(")")) fail("')'");
            return v;
        }
        if (accept("-")) return -primary();
        if (accept("~")) return ~primary();
        if (accept("+")) return primary();
        if (t.kind == Kind::Identifier) throw Error(t.at, "'" + t.text + "' is not defined");
        fail("a number");
    }
    std::int64_t product() {
        std::int64_t v = primary();
        for (;;) {
            if (accept("*")) {
                v *= primary();
            } else if (isPunct("/")) {
                Location at = next().at;
                std::int64_t d = primary();
                if (d == 0) throw Error(at, "division by zero");
                v /= d;
            } else {
                return v;
            }
        }
    }
    std::int64_t sum() {
        std::int64_t v = product();
        for (;;) {
            if (accept("+")) v += product();
            else if (accept("-")) v -= product();
            else return v;
        }
    }
    std::int64_t conjunction() {
        std::int64_t v = sum();
        while (accept("&")) v &= sum();
        return v;
    }
    std::int64_t expression() {
        std::int64_t v = conjunction();
        while (accept("|")) v |= conjunction();
        return v;
    }
    // A style list: terms joined by '|', where "NOT x" takes x's bits away from what is there.
    std::uint32_t style(std::uint32_t initial) {
        std::int64_t v = initial;
        do {
            if (isWord("NOT")) {
                next();
                v &= ~conjunction();
            } else {
                v |= conjunction();
            }
        } while (accept("|"));
        return std::uint32_t(v);
    }
    std::int16_t coordinate(const char* what) {
        Location at = peek().at;
        std::int64_t v = expression();
        if (v < -32768 || v > 32767) throw Error(at, std::string(what) + " is out of range");
        return std::int16_t(v);
    }
    std::uint16_t word(const char* what) {
        Location at = peek().at;
        std::int64_t v = expression();
        if (v < -32768 || v > 65535) throw Error(at, std::string(what) + " does not fit in 16 bits");
        return std::uint16_t(v);
    }

    // A resource's name: a number, or a word or text, which names are kept upper-cased.
    NameOrId name(const char* what) {
        const Token& t = peek();
        NameOrId n;
        if (t.kind == Kind::Number) {
            n.id = word(what);
            if (n.id == 0) throw Error(t.at, std::string(what) + " cannot be 0");
        } else if (t.kind == Kind::Identifier || t.kind == Kind::String) {
            n.text = upper(next().text);
            if (n.text.empty()) throw Error(t.at, std::string(what) + " cannot be empty");
        } else {
            fail(what);
        }
        return n;
    }

    // --- statements -----------------------------------------------------------------------
    void statement() {
        if (isWord("LANGUAGE")) {
            next();
            language_ = languageValue();
            return;
        }
        if (isWord("STRINGTABLE") || isWord("ACCELERATORS") || isWord("MENU") || isWord("MENUEX"))
            throw Error(peek().at, "'" + peek().text + "' resources are not supported");
        NameOrId resourceName = name("a resource name");
        const Token& type = peek();
        if (type.kind != Kind::Identifier && type.kind != Kind::Number) fail("a resource type");
        if (isWord("ICON")) next(), icon(resourceName);
        else if (isWord("RCDATA")) next(), raw(resourceName, NameOrId{RT_RCDATA, {}});
        else if (isWord("DIALOGEX")) next(), dialog(resourceName);
        else if (isWord("VERSIONINFO")) next(), version(resourceName);
        else if (isWord("DIALOG")) throw Error(type.at, "DIALOG is not supported; write DIALOGEX");
        else if (type.kind == Kind::Number) raw(resourceName, name("a resource type"));
        else if (isWord("BEGIN") || isWord("END") || isWord("CURSOR") || isWord("BITMAP"))
            throw Error(type.at, "'" + type.text + "' is not supported here");
        else raw(resourceName, name("a resource type"));
    }

    std::uint16_t languageValue() {
        std::int64_t primaryLanguage = expression();
        comma("the primary language");
        std::int64_t sublanguage = expression();
        return std::uint16_t((sublanguage << 10) | primaryLanguage);
    }

    // Load and memory options are of no meaning here.
    void memoryOptions() {
        static const char* options[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                        "PURE", "IMPURE", "SHARED", "NONSHARED"};
        while (std::any_of(std::begin(options), std::end(options), [&](const char* o) { return isWord(o); }))
            next();
    }

    void add(NameOrId type, NameOrId name, std::vector<std::uint8_t> data, std::uint16_t language) {
        out_.resources.push_back({std::move(type), std::move(name), language, std::move(data)});
    }

    fs::path findFile(const Token& t) {
        fs::path given(t.text);
        std::vector<fs::path> candidates;
        if (given.is_absolute()) {
            candidates.push_back(given);
        } else {
            candidates.push_back(fs::path(t.at.file).parent_path() / given);
            candidates.push_back(script_.parent_path() / given);
            for (const auto& dir : includeDirs_) candidates.push_back(dir / given);
        }
        for (const auto& c : candidates)
            if (fs::is_regular_file(c)) {
                fs::path found = fs::absolute(c).lexically_normal();
                out_.dependencies.push_back(found);
                return found;
            }
        throw Error(t.at, "cannot find file '" + t.text + "'");
    }

    std::vector<std::uint8_t> readFile(const Token& t) {
        fs::path path = findFile(t);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Error(t.at, "cannot read '" + path.string() + "'");
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    void raw(const NameOrId& resourceName, const NameOrId& type) {
        memoryOptions();
        if (peek().kind == Kind::String) {
            add(type, resourceName, readFile(next()), language_);
            return;
        }
        begin("the data");
        Bytes b;
        while (!atEnd()) {
            if (peek().kind == Kind::String) {
                b.append(std::vector<std::uint8_t>(peek().text.begin(), peek().text.end()));
                next();
            } else {
                bool isLong = peek().isLong;
                std::int64_t v = expression();
                if (isLong) b.u32(std::uint32_t(v));
                else b.u16(std::uint32_t(v));
            }
            if (!atEnd()) comma("a data item");
        }
        next();
        add(type, resourceName, b.data, language_);
    }

    // An .ico file: one RT_ICON per image, numbered through the whole script, and the group.
    void icon(const NameOrId& resourceName) {
        memoryOptions();
        if (peek().kind != Kind::String) fail("the icon's file name in quotes");
        const Token& fileToken = next();
        std::vector<std::uint8_t> file = readFile(fileToken);
        auto bad = [&](const std::string& why) {
            return Error(fileToken.at, "'" + fileToken.text + "' is not an icon file: " + why);
        };
        if (file.size() < 6 || le16(file, 0) != 0 || le16(file, 2) != 1) throw bad("no icon header");
        std::uint16_t count = le16(file, 4);
        if (count == 0) throw bad("it holds no image");
        if (file.size() < 6 + 16u * count) throw bad("its directory is cut short");
        Bytes group;
        group.u16(0);
        group.u16(1);
        group.u16(count);
        for (std::uint16_t k = 0; k < count; ++k) {
            std::size_t entry = 6 + 16u * k;
            std::uint32_t size = le32(file, entry + 8);
            std::uint32_t offset = le32(file, entry + 12);
            if (size == 0 || offset > file.size() || size > file.size() - offset)
                throw bad("image " + std::to_string(k + 1) + " lies outside the file");
            std::vector<std::uint8_t> image(file.begin() + offset, file.begin() + offset + size);
            std::uint16_t planes = le16(file, entry + 4);
            std::uint16_t bitCount = le16(file, entry + 6);
            // Icon files often leave planes and depth at 0; the image's own header knows them.
            if (image.size() >= 40 && le32(image, 0) >= 40) {
                planes = le16(image, 12);
                bitCount = le16(image, 14);
            }
            std::uint16_t id = nextIconId_++;
            for (int b = 0; b < 4; ++b) group.u8(file[entry + std::size_t(b)]);
            group.u16(planes);
            group.u16(bitCount);
            group.u32(size);
            group.u16(id);
            add(NameOrId{RT_ICON, {}}, NameOrId{id, {}}, std::move(image), language_);
        }
        add(NameOrId{RT_GROUP_ICON, {}}, resourceName, group.data, language_);
    }

    // --- DIALOGEX -------------------------------------------------------------------------
    struct Control {
        std::uint32_t helpId = 0, exStyle = 0, style = 0;
        std::int16_t x = 0, y = 0, cx = 0, cy = 0;
        std::uint32_t id = 0;
        NameOrId windowClass;
        NameOrId title;
        Location at;
    };

    NameOrId controlText() {
        NameOrId text;
        if (peek().kind == Kind::String) {
            text.text = next().text;  // empty text is written as no title at all
        } else if (peek().kind == Kind::Number) {
            text.id = word("the control's resource number");
        } else {
            fail("the control's text in quotes");
        }
        return text;
    }

    void placement(Control& c) {
        c.x = coordinate("x");
        comma("x");
        c.y = coordinate("y");
        comma("y");
        c.cx = coordinate("width");
        comma("width");
        c.cy = coordinate("height");
    }

    std::uint32_t controlId() {
        Location at = peek().at;
        std::int64_t v = expression();
        if (v < -0x80000000LL || v > 0xFFFFFFFFLL) throw Error(at, "control id is out of range");
        return std::uint32_t(v);
    }

    Control control() {
        Control c;
        c.at = peek().at;
        if (isWord("CONTROL")) {
            next();
            c.title = controlText();
            comma("the control's text");
            c.id = controlId();
            comma("the control's id");
            if (peek().kind == Kind::String || peek().kind == Kind::Identifier) {
                std::string className = next().text;
                if (auto ordinal = classOrdinal(className)) c.windowClass.id = *ordinal;
                else c.windowClass.text = className;
            } else {
                fail("the control's class");
            }
            comma("the control's class");
            c.style = style(WS_CHILD | WS_VISIBLE);
            comma("the control's style");
            placement(c);
            if (accept(",")) {
                c.exStyle = style(0);
                if (accept(",")) c.helpId = std::uint32_t(expression());
            }
            return c;
        }
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : controlKinds)
            if (isWord(k.keyword)) kind = &k;
        if (!kind) fail("a control statement or END");
        next();
        if (kind->hasText) {
            c.title = controlText();
            comma("the control's text");
        }
        c.windowClass.id = kind->classOrdinal;
        c.id = controlId();
        comma("the control's id");
        placement(c);
        c.style = WS_CHILD | WS_VISIBLE | kind->style;
        if (accept(",")) {
            c.style = style(c.style);
            if (accept(",")) {
                c.exStyle = style(0);
                if (accept(",")) c.helpId = std::uint32_t(expression());
            }
        }
        return c;
    }

    void dialog(const NameOrId& resourceName) {
        memoryOptions();
        Location at = peek().at;
        std::int16_t x = coordinate("x");
        comma("x");
        std::int16_t y = coordinate("y");
        comma("y");
        std::int16_t cx = coordinate("width");
        comma("width");
        std::int16_t cy = coordinate("height");
        std::uint32_t helpId = 0;
        if (accept(",")) helpId = std::uint32_t(expression());

        std::optional<std::uint32_t> dialogStyle;
        std::uint32_t exStyle = 0;
        std::optional<std::string> caption;
        NameOrId menu, windowClass;
        std::uint16_t language = language_;
        bool font = false;
        std::uint16_t pointSize = 0, weight = 0;
        std::uint8_t italic = 0, charset = 1;  // DEFAULT_CHARSET unless given
        std::string face;
        while (!isWord("BEGIN") && !isPunct("{")) {
            if (isWord("STYLE")) next(), dialogStyle = style(0);
            else if (isWord("EXSTYLE")) next(), exStyle = style(0);
            else if (isWord("CAPTION")) next(), caption = string("the caption");
            else if (isWord("MENU")) next(), menu = name("a menu name");
            else if (isWord("CLASS")) next(), windowClass = name("a class name");
            else if (isWord("LANGUAGE")) next(), language = languageValue();
            else if (isWord("CHARACTERISTICS") || isWord("VERSION")) next(), expression();
            else if (isWord("FONT")) {
                next();
                font = true;
                pointSize = word("the point size");
                comma("the point size");
                face = string("the typeface");
                if (accept(",")) {
                    weight = word("the weight");
                    if (accept(",")) {
                        italic = std::uint8_t(expression());
                        if (accept(",")) charset = std::uint8_t(expression());
                    }
                }
            } else {
                fail("STYLE, EXSTYLE, CAPTION, FONT, MENU, CLASS, LANGUAGE or BEGIN");
            }
        }
        next();
        std::vector<Control> controls;
        while (!atEnd()) controls.push_back(control());
        next();

        // Without STYLE a dialog is a bordered popup with a system menu; a caption brings its
        // title bar and a FONT statement the flag that says the template carries one.
        std::uint32_t s = dialogStyle.value_or(WS_POPUP | WS_BORDER | WS_SYSMENU);
        if (caption) s |= WS_CAPTION;
        if (font) s |= DS_SETFONT;
        else if (s & DS_SETFONT) throw Error(at, "DS_SETFONT needs a FONT statement");
        if (controls.size() > 0xFFFF) throw Error(at, "too many controls");

        Bytes b;
        b.u16(1);
        b.u16(0xFFFF);
        b.u32(helpId);
        b.u32(exStyle);
        b.u32(s);
        b.u16(std::uint32_t(controls.size()));
        b.u16(std::uint16_t(x)), b.u16(std::uint16_t(y)), b.u16(std::uint16_t(cx)), b.u16(std::uint16_t(cy));
        b.nameOrId(menu, at);
        b.nameOrId(windowClass, at);
        b.text(utf16(caption.value_or(""), at));
        if (font) {
            b.u16(pointSize);
            b.u16(weight);
            b.u8(italic);
            b.u8(charset);
            b.text(utf16(face, at));
        }
        for (const Control& c : controls) {
            b.align4();
            b.u32(c.helpId);
            b.u32(c.exStyle);
            b.u32(c.style);
            b.u16(std::uint16_t(c.x)), b.u16(std::uint16_t(c.y)), b.u16(std::uint16_t(c.cx)), b.u16(std::uint16_t(c.cy));
            b.u32(c.id);
            b.nameOrId(c.windowClass, c.at);
            b.nameOrId(c.title, c.at);
            b.u16(0);  // no creation data
        }
        add(NameOrId{RT_DIALOG, {}}, resourceName, b.data, language);
    }

    // --- VERSIONINFO ----------------------------------------------------------------------
    void versionNumber(std::uint32_t& ms, std::uint32_t& ls) {
        std::uint16_t parts[4] = {0, 0, 0, 0};
        int n = 0;
        do {
            if (n == 4) fail("at most four version parts");
            parts[n++] = word("a version part");
        } while (accept(","));
        ms = (std::uint32_t(parts[0]) << 16) | parts[1];
        ls = (std::uint32_t(parts[2]) << 16) | parts[3];
    }

    VersionNode block(const std::string& key, const Location& at) {
        VersionNode node;
        node.key = key;
        node.at = at;
        begin("the block \"" + key + "\"");
        while (!atEnd()) {
            if (isWord("BLOCK")) {
                Location blockAt = next().at;
                std::string childKey = string("the block's name");
                node.children.push_back(block(childKey, blockAt));
            } else if (isWord("VALUE")) {
                node.children.push_back(value());
            } else {
                fail("BLOCK, VALUE or END");
            }
        }
        next();
        return node;
    }

    VersionNode value() {
        VersionNode node;
        node.at = next().at;
        node.key = string("the value's name");
        Bytes b;
        bool anyText = false, anyNumber = false;
        std::u16string text;
        while (accept(",")) {
            if (peek().kind == Kind::String) {
                anyText = true;
                text += utf16(next().text, node.at);
            } else {
                anyNumber = true;
                bool isLong = peek().isLong;
                std::int64_t v = expression();
                if (isLong) b.u32(std::uint32_t(v));
                else b.u16(std::uint32_t(v));
            }
        }
        if (anyText && anyNumber) throw Error(node.at, "a VALUE holds either texts or numbers");
        if (anyText) {
            Bytes t;
            t.text(text);
            node.value = t.data;
            node.valueLength = std::uint16_t(text.size() + 1);
        } else {
            node.text = false;
            node.value = b.data;
            node.valueLength = std::uint16_t(b.data.size());
        }
        return node;
    }

    void version(const NameOrId& resourceName) {
        memoryOptions();
        Location at = peek().at;
        std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        while (!isWord("BEGIN") && !isPunct("{")) {
            if (isWord("FILEVERSION")) next(), versionNumber(fixed[2], fixed[3]);
            else if (isWord("PRODUCTVERSION")) next(), versionNumber(fixed[4], fixed[5]);
            else if (isWord("FILEFLAGSMASK")) next(), fixed[6] = std::uint32_t(expression());
            else if (isWord("FILEFLAGS")) next(), fixed[7] = std::uint32_t(expression());
            else if (isWord("FILEOS")) next(), fixed[8] = std::uint32_t(expression());
            else if (isWord("FILETYPE")) next(), fixed[9] = std::uint32_t(expression());
            else if (isWord("FILESUBTYPE")) next(), fixed[10] = std::uint32_t(expression());
            else fail("FILEVERSION, PRODUCTVERSION, FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, "
                      "FILESUBTYPE or BEGIN");
        }
        VersionNode root = block("VS_VERSION_INFO", at);
        root.text = false;
        Bytes value;
        for (std::uint32_t v : fixed) value.u32(v);
        root.value = value.data;
        root.valueLength = std::uint16_t(value.data.size());
        std::vector<std::uint8_t> bytes = root.bytes();
        if (bytes.size() > 0xFFFF) throw Error(at, "version information is too large");
        add(NameOrId{RT_VERSION, {}}, resourceName, std::move(bytes), language_);
    }

    std::vector<Token> tokens_;
    std::size_t i_ = 0;
    fs::path script_;
    std::vector<fs::path> includeDirs_;
    Compiled out_;
    std::uint16_t language_ = 0x0409;  // en-US until a LANGUAGE statement says otherwise
    std::uint16_t nextIconId_ = 1;
};

std::string cString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '_' || c == ' ' || c == '.' || c == '-') {
            out += char(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

std::string cName(const NameOrId& n) {
    return n.isId() ? "{" + std::to_string(n.id) + ", nullptr}" : "{0, " + cString(n.text) + "}";
}

}  // namespace

Compiled compile(const fs::path& script, const std::vector<fs::path>& includeDirs) {
    Source source = preprocess(script, includeDirs);
    return Parser(std::move(source), script, includeDirs).run();
}

std::string generateSource(const Compiled& compiled, const std::string& function, const std::string& scriptName) {
    std::ostringstream out;
    out << "// Made by rescomp from " << scriptName << " at build time; edits here are lost.\n"
        << "#include \"win32/resources.h\"\n\nnamespace {\n\n";
    for (std::size_t r = 0; r < compiled.resources.size(); ++r) {
        const auto& data = compiled.resources[r].data;
        if (data.empty()) continue;
        out << "alignas(4) const std::uint8_t resource" << r << "[] = {";
        for (std::size_t k = 0; k < data.size(); ++k) {
            out << (k % 16 == 0 ? "\n    " : " ") << "0x";
            static const char hex[] = "0123456789ABCDEF";
            out << hex[data[k] >> 4] << hex[data[k] & 15] << ',';
        }
        out << "\n};\n\n";
    }
    if (!compiled.resources.empty()) {
        out << "const win32::ResourceEntry entries[] = {\n";
        for (std::size_t r = 0; r < compiled.resources.size(); ++r) {
            const Resource& res = compiled.resources[r];
            char language[8];
            std::snprintf(language, sizeof language, "0x%04X", res.language);
            out << "    {" << cName(res.type) << ", " << cName(res.name) << ", " << language << ", ";
            if (res.data.empty()) out << "nullptr, 0},\n";
            else out << "resource" << r << ", sizeof resource" << r << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\n"
        << "const win32::ResourceModule& " << function << "();\n\n"
        << "const win32::ResourceModule& " << function << "() {\n"
        << "    static const win32::ResourceModule module{"
        << (compiled.resources.empty() ? "{}" : "entries") << "};\n"
        << "    return module;\n}\n";
    return out.str();
}

}  // namespace rescomp
