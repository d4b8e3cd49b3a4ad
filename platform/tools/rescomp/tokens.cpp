// The preprocessor: #include, #define, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, comments.
// Macros are object-like only, which is all our scripts and headers use.
#include "tokens.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace rescomp {
namespace fs = std::filesystem;

// Values that scripts normally take from the platform's headers, which need not be installed. The
// Preprocessor seeds its macro table from this map, so a name added here also becomes true for
// #ifdef and `defined`. Values are 64-bit, so 0x80000000 stays positive while IDC_STATIC is really
// -1. Several names share a value on purpose, such as WS_GROUP and WS_MINIMIZEBOX, whose meaning
// depends on the kind of window.
const std::map<std::string, std::int64_t>& systemConstants() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::map<std::string, std::int64_t> constants = {
        {"RC_INVOKED", 1},
        // Window styles.
        {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
        // Extended window styles.
        {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80},
        {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_RIGHT", 0x1000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
        {"WS_EX_APPWINDOW", 0x40000},
        // Dialog styles.
        {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200},
        {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
        // Buttons.
        {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7}, {"BS_AUTORADIOBUTTON", 0x9},
        {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_TEXT", 0x0}, {"BS_ICON", 0x40},
        {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
        // Statics.
        {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6},
        {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
        {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
        // Edits and progress bars.
        {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100},
        {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
        {"PBS_SMOOTH", 0x1}, {"PBS_VERTICAL", 0x4},
        // Dialog command identifiers.
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
        {"IDYES", 6}, {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
        // Version information.
        {"VS_VERSION_INFO", 1}, {"VS_FFI_SIGNATURE", 0xFEEF04BD},
        {"VS_FFI_STRUCVERSION", 0x10000}, {"VS_FFI_FILEFLAGSMASK", 0x3F},
        {"VS_FF_DEBUG", 0x1}, {"VS_FF_PRERELEASE", 0x2}, {"VS_FF_PATCHED", 0x4},
        {"VS_FF_PRIVATEBUILD", 0x8}, {"VS_FF_INFOINFERRED", 0x10}, {"VS_FF_SPECIALBUILD", 0x20},
        {"VOS_UNKNOWN", 0}, {"VOS_DOS", 0x10000}, {"VOS_OS216", 0x20000}, {"VOS_OS232", 0x30000},
        {"VOS_NT", 0x40000}, {"VOS__BASE", 0}, {"VOS__WINDOWS16", 1}, {"VOS__PM16", 2},
        {"VOS__PM32", 3}, {"VOS__WINDOWS32", 4}, {"VOS_DOS_WINDOWS16", 0x10001},
        {"VOS_DOS_WINDOWS32", 0x10004}, {"VOS_NT_WINDOWS32", 0x40004},
        {"VFT_UNKNOWN", 0}, {"VFT_APP", 1}, {"VFT_DLL", 2}, {"VFT_DRV", 3}, {"VFT_FONT", 4},
        {"VFT_VXD", 5}, {"VFT_STATIC_LIB", 7}, {"VFT2_UNKNOWN", 0},
        // Languages.
        {"LANG_NEUTRAL", 0x00}, {"LANG_GERMAN", 0x07}, {"LANG_ENGLISH", 0x09},
        {"LANG_FRENCH", 0x0C}, {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01},
        {"SUBLANG_SYS_DEFAULT", 0x02}, {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_ENGLISH_UK", 0x02},
        {"SUBLANG_GERMAN", 0x01}, {"SUBLANG_FRENCH", 0x01},
        // Fonts.
        {"FW_DONTCARE", 0}, {"FW_THIN", 100}, {"FW_LIGHT", 300}, {"FW_NORMAL", 400},
        {"FW_MEDIUM", 500}, {"FW_SEMIBOLD", 600}, {"FW_BOLD", 700}, {"ANSI_CHARSET", 0},
        {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"OEM_CHARSET", 255},
    };
    return constants;
}

namespace {

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Writes one to three bytes, enough for the callers: \x reads at most four hex digits, so a code
// never passes 0xFFFF. For example 0xE9 takes the middle branch and gives C3 A9, and 0x20AC takes
// the last and gives E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Comments become spaces; newlines stay, so line numbers hold.
std::string stripComments(const std::string& text, const Location& at) {
    std::string out;
    out.reserve(text.size());
    // Counted only so that an unclosed block comment can be reported at the line where it starts.
    int line = at.line;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {  // a string, with "" and \" as quotes inside
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '\n') {
                if (text[j] == '\\' && j + 1 < text.size()) {
                    j += 2;
                } else if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') j += 2;
                    else break;
                } else {
                    ++j;
                }
            }
            out.append(text, i, j + 1 - i);
            i = j + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) throw Error({at.file, line}, "comment is never closed");
            for (std::size_t k = i; k < end; ++k)
                if (text[k] == '\n') out += '\n', ++line;
            out += ' ';
            i = end + 2;
        } else {
            if (c == '\n') ++line;
            out += c;
            ++i;
        }
    }
    return out;
}

// One escape after a backslash in a quoted text; `i` is past the backslash.
void lexEscape(const std::string& line, std::size_t& i, std::string& out) {
    // Reads without a bounds check; lexString calls this only when a character follows the
    // backslash.
    char e = line[i++];
    switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\b'; break;  // the resource compiler's \a is 0x08, which right-aligns menu text
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': case 'X': {
            // Takes up to four hex digits greedily, so `\x41BC` is the single code 0x41BC and not
            // 'A' followed by "BC".
            unsigned v = 0;
            for (int n = 0; n < 4 && i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++n, ++i)
                v = v * 16 + unsigned(std::stoi(std::string(1, line[i]), nullptr, 16));
            appendUtf8(out, v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                // Up to three octal digits in all. `\101` runs 1, then 1*8+0 = 8, then 8*8+1 = 65,
                // which is 'A'.
                unsigned v = unsigned(e - '0');
                for (int n = 0; n < 2 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n)
                    v = v * 8 + unsigned(line[i++] - '0');
                appendUtf8(out, v);
            } else {
                // An unknown escape keeps its backslash, so `"res\icon.ico"` comes through
                // unchanged.
                out += '\\';
                out += e;
            }
    }
}

// A quoted text; `i` is past the opening quote and ends past the closing one. "" is a quote.
std::string lexString(const std::string& line, std::size_t& i, const Location& at) {
    std::string text;
    for (;;) {
        if (i >= line.size()) throw Error(at, "string is not closed on its line");
        char s = line[i++];
        if (s == '"') {
            // A doubled quote is tested before the string is ended: `"a ""b"""` yields a "b".
            if (i < line.size() && line[i] == '"') {
                text += '"';
                ++i;
                continue;
            }
            return text;
        }
        // A backslash that is the last character of the line is kept as text, and the next turn of
        // the loop then reports the unclosed string.
        if (s == '\\' && i < line.size())
            lexEscape(line, i, text);
        else
            text += s;
    }
}

// A decimal or 0x number with its L and U suffixes; `i` ends past it.
void lexNumber(const std::string& line, std::size_t& i, const Location& at, Token& t) {
    std::size_t j = i;
    int base = 10;
    if (line[i] == '0' && j + 1 < line.size() && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
        base = 16;
        j += 2;
    }
    // Marks where the digits begin, past any 0x. If the scan below does not move, as with `0x`
    // alone, there is no number to convert.
    std::size_t digits = j;
    while (j < line.size() && (base == 16 ? std::isxdigit(static_cast<unsigned char>(line[j]))
                                          : std::isdigit(static_cast<unsigned char>(line[j]))))
        ++j;
    if (j == digits) throw Error(at, "malformed number '" + line.substr(i, j - i + 1) + "'");
    // The base is passed explicitly, so a leading zero does not mean octal: `010` is ten.
    t.number = std::stoll(line.substr(digits, j - digits), nullptr, base);
    // strchr also matches the terminating zero of its list, so a zero byte in the line has to be
    // ruled out first. Suffixes may come in any order and number; U is accepted but leaves no mark
    // on the token.
    while (j < line.size() && line[j] != '\0' && std::strchr("LlUu", line[j])) {
        if (line[j] == 'L' || line[j] == 'l') t.isLong = true;
        ++j;
    }
    // A letter or digit directly after the number is an error and not a new token, so `12ab` is
    // refused instead of being read as 12 and `ab`.
    if (j < line.size() && isIdentChar(line[j]))
        throw Error(at, "malformed number '" + line.substr(i, j - i + 1) + "'");
    // The text keeps the spelling of the source, prefix and suffix included, while the value is in
    // `number`.
    t.text = line.substr(i, j - i);
    i = j;
}

// Splits one logical line, already free of comments, into tokens that all carry the same location.
// Nothing is expanded here: macro names come out as plain identifiers. It serves script text,
// macro bodies and conditions alike, so a change here reaches all three.
std::vector<Token> lexLine(const std::string& line, const Location& at) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.at = at;
        // Has to be tested before identifiers, or the L of `L"text"` would become a token of its
        // own. The prefix is then dropped, and wide and plain strings give equal tokens.
        bool wide = (c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"';
        if (c == '"' || wide) {
            i += wide ? 2 : 1;
            t.kind = Kind::String;
            t.text = lexString(line, i, at);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            t.kind = Kind::Number;
            lexNumber(line, i, at, t);
        } else if (isIdentStart(c)) {
            t.kind = Kind::Identifier;
            std::size_t j = i;
            while (j < line.size() && isIdentChar(line[j])) ++j;
            t.text = line.substr(i, j - i);
            i = j;
        } else {
            t.kind = Kind::Punct;
            // Two-character operators win over single ones, so `<<` is one token and not two `<`.
            // A character that starts no pair becomes a token by itself.
            static const char* pairs[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
            t.text = std::string(1, c);
            for (const char* p : pairs)
                if (line.compare(i, 2, p) == 0) t.text = p;
            i += t.text.size();
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// The integer expressions of #if and #elif, with C's precedence.
class ConditionEvaluator {
public:
    // Keeps a reference to the tokens, not a copy, so the vector must outlive the evaluator. The
    // tokens must already be macro-expanded, since any name left over counts as 0.
    ConditionEvaluator(const std::vector<Token>& tokens, const Location& at) : t_(tokens), at_(at) {}

    std::int64_t evaluate() {
        std::int64_t v = binary(0);
        // binary() stops at whatever it cannot use, so leftovers such as the second number in `1
        // 2` or a stray `)` are caught here.
        if (i_ != t_.size()) throw Error(at_, "unexpected '" + t_[i_].text + "' in condition");
        return v;
    }

private:
    // A higher level binds tighter. -1 marks a token that is no binary operator, such as `)`, and
    // that ends the loop in binary().
    static int precedence(const std::string& op) {
        static const std::map<std::string, int> levels = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},
            {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10},
            {"/", 10}, {"%", 10}};
        auto found = levels.find(op);
        return found == levels.end() ? -1 : found->second;
    }

    // Precedence climbing: reads one operand, then folds in operators of at least minLevel. In `1
    // + 2 * 3 == 7`, `+` is level 9 and asks binary(10) for its right side. That takes `2 * 3` and
    // stops at `==`, level 6, so left becomes 7; `== 7` then gives 1.
    std::int64_t binary(int minLevel) {
        std::int64_t left = unary();
        while (i_ < t_.size() && t_[i_].kind == Kind::Punct) {
            std::string op = t_[i_].text;
            int level = precedence(op);
            if (level < 0 || level < minLevel) break;
            ++i_;
            // Asking for one level higher makes operators of equal level group to the left: `10 -
            // 4 - 3` is 6 - 3 = 3, not 10 - 1 = 9.
            std::int64_t right = binary(level + 1);
            if ((op == "/" || op == "%") && right == 0) throw Error(at_, "division by zero in condition");
            if (op == "||") left = left || right;
            else if (op == "&&") left = left && right;
            else if (op == "|") left |= right;
            else if (op == "^") left ^= right;
            else if (op == "&") left &= right;
            else if (op == "==") left = left == right;
            else if (op == "!=") left = left != right;
            else if (op == "<") left = left < right;
            else if (op == ">") left = left > right;
            else if (op == "<=") left = left <= right;
            else if (op == ">=") left = left >= right;
            else if (op == "<<") left <<= right;
            else if (op == ">>") left >>= right;
            else if (op == "+") left += right;
            else if (op == "-") left -= right;
            else if (op == "*") left *= right;
            else if (op == "/") left /= right;
            else left %= right;
        }
        return left;
    }

    // Calls itself for the operand, so prefix operators stack and bind tighter than binary ones:
    // `-2 + 3` is 1. A parenthesis starts again at level 0.
    std::int64_t unary() {
        if (i_ >= t_.size()) throw Error(at_, "condition ends too early");
        const Token& t = t_[i_++];
        if (t.kind == Kind::Number) return t.number;
        if (t.kind == Kind::Identifier) return 0;  // an undefined name
        if (t.text == "!") return !unary();
        if (t.text == "~") return ~unary();
        if (t.text == "-") return -unary();
        if (t.text == "+") return unary();
        if (t.text == "(") {
            std::int64_t v = binary(0);
            if (i_ >= t_.size() || t_[i_].text != ")") throw Error(at_, "missing ')' in condition");
            ++i_;
            return v;
        }
        throw Error(at_, "unexpected '" + t.text + "' in condition");
    }

    const std::vector<Token>& t_;
    Location at_;
    std::size_t i_ = 0;
};

// Holds the state of one run: the macros, the tokens gathered so far and the include depth are
// shared by the script and the files it includes. readFile() sends lines to directive() or
// expand(), and include() calls readFile() again, so tokens appear in the order of the text and a
// macro affects only what comes after it.
class Preprocessor {
public:
    explicit Preprocessor(const std::vector<fs::path>& includeDirs) : includeDirs_(includeDirs) {
        // Built-in constants are ordinary macros, each with a body of one number token. A script
        // can therefore test, redefine or #undef them like its own. They are marked long, as if
        // written with an L.
        for (const auto& [name, value] : systemConstants()) {
            Token t;
            t.kind = Kind::Number;
            t.number = value;
            t.isLong = true;
            t.text = std::to_string(value);
            macros_[name] = {t};
        }
    }

    // Good for one call: it moves the source out and leaves the macros as the script left them.
    Source run(const fs::path& script) {
        readFile(script, Location{script.string(), 0}, false);
        // The closing End token lets a reader of the list look at the current token without
        // checking for the end of the vector first.
        Token end;
        end.kind = Kind::End;
        end.at = Location{script.string(), lastLine_};
        source_.tokens.push_back(end);
        return std::move(source_);
    }

private:
    // One open #if. Its branches can only be live if enclosingActive is set, which keeps an #if
    // nested in a skipped branch wholly off, whatever its own condition says.
    struct Condition {
        bool enclosingActive;
        bool active;
        bool taken;  // some branch of this #if was already chosen
        bool sawElse;
        Location at;
    };

    // Reads one file into the shared state; `from` is the place of the #include and is used only
    // for faults in opening it. With directivesOnly, ordinary lines are dropped, so a C header
    // contributes its #defines but not its declarations.
    void readFile(const fs::path& path, const Location& from, bool directivesOnly) {
        // The script itself counts as the first level. The limit ends a header that includes
        // itself without a guard, with an error instead of a stack overflow.
        if (++depth_ > 32) throw Error(from, "#include nests too deeply");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Error(from, "cannot open '" + path.string() + "'");
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string file = path.string();
        // Comments go before the text is cut into lines, because a block comment can span several
        // and may hide a line that starts with '#'.
        std::string text = stripComments(buffer.str(), Location{file, 1});

        // Local to the file, so an #if must be closed in the file that opened it, and an included
        // file cannot end a condition of its includer.
        std::vector<Condition> conditions;
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            int first = number;
            while (!line.empty() && line.back() == '\r') line.pop_back();
            while (!line.empty() && line.back() == '\\') {  // a continued line
                line.pop_back();
                std::string next;
                if (!std::getline(lines, next)) break;
                ++number;
                line += next;
            }
            Location at{file, first};
            lastLine_ = first;
            std::size_t start = line.find_first_not_of(" \t");
            bool active = conditions.empty() || conditions.back().active;
            // Directives are passed on even in a skipped branch, because nested #if and #endif
            // lines must still be counted to find the right end.
            if (start != std::string::npos && line[start] == '#') {
                directive(line.substr(start + 1), at, conditions, path);
            } else if (active && !directivesOnly) {
                for (Token& t : lexLine(line, at)) expand(t, source_.tokens, 0);
            }
        }
        if (!conditions.empty()) throw Error(conditions.back().at, "#if without #endif");
        --depth_;
    }

    void directive(const std::string& rest, const Location& at, std::vector<Condition>& conditions,
                   const fs::path& current) {
        std::size_t nameEnd = rest.find_first_not_of(" \t");
        if (nameEnd == std::string::npos) return;  // a lone '#'
        std::size_t wordEnd = nameEnd;
        while (wordEnd < rest.size() && isIdentChar(rest[wordEnd])) ++wordEnd;
        std::string name = rest.substr(nameEnd, wordEnd - nameEnd);
        std::string argument = rest.substr(wordEnd);
        bool active = conditions.empty() || conditions.back().active;

        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool value = false;
            // In a skipped region the condition is not even parsed, so an expression that would be
            // an error there does no harm.
            if (active) value = name == "if" ? condition(argument, at) : (isDefined(argument, at) == (name == "ifdef"));
            conditions.push_back({active, active && value, value, false, at});
        } else if (name == "elif") {
            if (conditions.empty() || conditions.back().sawElse) throw Error(at, "#elif without #if");
            Condition& c = conditions.back();
            // Evaluated only if no earlier branch was chosen. With `#if 0`, `#elif 1`, `#elif 1`,
            // the first #elif becomes active and sets taken; the second then stays off, and so
            // does any #else.
            bool value = c.enclosingActive && !c.taken && condition(argument, at);
            c.active = value;
            c.taken = c.taken || value;
        } else if (name == "else") {
            if (conditions.empty() || conditions.back().sawElse) throw Error(at, "#else without #if");
            Condition& c = conditions.back();
            c.active = c.enclosingActive && !c.taken;
            c.taken = true;
            // After this, another #else or an #elif for the same #if is an error.
            c.sawElse = true;
        } else if (name == "endif") {
            if (conditions.empty()) throw Error(at, "#endif without #if");
            conditions.pop_back();
        } else if (!active) {
            // The conditionals were handled above; everything else in a skipped branch is ignored,
            // so its #include opens nothing, its #error does not fire and even an unknown
            // directive passes.
            return;
        } else if (name == "include") {
            include(argument, at, current);
        } else if (name == "define") {
            std::vector<Token> words = lexLine(argument, at);
            if (words.empty() || words[0].kind != Kind::Identifier)
                throw Error(at, "#define needs a name");
            // The tokens no longer show spacing, so the raw text is consulted: `#define A(x)` has
            // parameters and is refused, while `#define A (1)` has a body that begins with a
            // parenthesis.
            std::size_t bodyStart = argument.find(words[0].text) + words[0].text.size();
            if (bodyStart < argument.size() && argument[bodyStart] == '(')
                throw Error(at, "macros with parameters are not supported");
            // The body is stored unexpanded and replaced at each use, so names in it may be
            // defined later. A second #define silently replaces the first, and an empty body makes
            // the name expand to nothing. No parentheses are added: with `#define A 1+2`, `A*3` is
            // 7.
            macros_[words[0].text] = std::vector<Token>(words.begin() + 1, words.end());
        } else if (name == "undef") {
            std::vector<Token> words = lexLine(argument, at);
            if (words.size() != 1 || words[0].kind != Kind::Identifier) throw Error(at, "#undef needs a name");
            // Removing a name that was never defined is allowed and does nothing.
            macros_.erase(words[0].text);
        } else if (name == "pragma" || name == "line") {
            // code_page and the like change nothing for us: scripts are UTF-8.
        } else if (name == "error") {
            throw Error(at, "#error" + argument);
        } else {
            throw Error(at, "unknown directive '#" + name + "'");
        }
    }

    // Takes the name from the raw text, not from a string token, so backslashes in it are not
    // treated as escapes.
    void include(const std::string& argument, const Location& at, const fs::path& current) {
        std::size_t open = argument.find_first_of("\"<");
        if (open == std::string::npos) throw Error(at, "#include needs \"file\" or <file>");
        char close = argument[open] == '"' ? '"' : '>';
        std::size_t end = argument.find(close, open + 1);
        if (end == std::string::npos) throw Error(at, "#include name is not closed");
        std::string name = argument.substr(open + 1, end - open - 1);
        std::vector<fs::path> candidates;
        // A quoted name is looked for beside the including file before the include directories.
        // Those are then tried in the order given, and the first regular file wins.
        if (close == '"') candidates.push_back(current.parent_path() / name);
        for (const auto& dir : includeDirs_) candidates.push_back(dir / name);
        for (const auto& candidate : candidates) {
            if (fs::is_regular_file(candidate)) {
                fs::path found = fs::absolute(candidate).lexically_normal();
                // Recorded before the file is read and without a check for repeats, so a file
                // included twice is listed twice.
                source_.includes.push_back(found);
                std::string ext = found.extension().string();
                for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                // The mode depends on the file's own extension, compared in lower case, and not on
                // the includer's. A script part with another extension adds its tokens even when a
                // header includes it.
                readFile(found, at, ext == ".h" || ext == ".c" || ext == ".hpp");
                return;
            }
        }
        // The platform's system headers are not here; their constants are built in.
        if (close == '>') return;
        throw Error(at, "cannot find include file '" + name + "'");
    }

    // Looks the name up without expanding it; built-in constants count as defined, and so does a
    // macro with an empty body.
    bool isDefined(const std::string& argument, const Location& at) {
        std::vector<Token> words = lexLine(argument, at);
        if (words.size() != 1 || words[0].kind != Kind::Identifier) throw Error(at, "expected one macro name");
        return macros_.count(words[0].text) != 0;
    }

    bool condition(const std::string& argument, const Location& at) {
        std::vector<Token> raw = lexLine(argument, at);
        std::vector<Token> expanded;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Handled before expansion, as otherwise the name would be replaced by its body and
            // there would be nothing left to look up. `defined X` and `defined(X)` both become a
            // single 1 or 0.
            if (raw[i].kind == Kind::Identifier && raw[i].text == "defined") {
                bool paren = i + 1 < raw.size() && raw[i + 1].text == "(";
                std::size_t nameAt = i + (paren ? 2 : 1);
                if (nameAt >= raw.size() || raw[nameAt].kind != Kind::Identifier)
                    throw Error(at, "'defined' needs a macro name");
                Token t;
                t.kind = Kind::Number;
                t.number = macros_.count(raw[nameAt].text) ? 1 : 0;
                t.at = at;
                expanded.push_back(t);
                // Leaves i on the last token used, the name or the closing parenthesis; the loop's
                // own step then moves on.
                i = nameAt + (paren ? 1 : 0);
                continue;
            }
            expand(raw[i], expanded, 0);
        }
        // Also reached when the condition consists only of macros with empty bodies.
        if (expanded.empty()) throw Error(at, "#if needs a condition");
        return ConditionEvaluator(expanded, at).evaluate() != 0;
    }

    // Replaces a name by its macro body, and the names in that body in turn, appending the result
    // to `out`. Only identifiers are looked up, so text inside a string is left alone.
    void expand(const Token& t, std::vector<Token>& out, int depth) {
        auto found = t.kind == Kind::Identifier ? macros_.find(t.text) : macros_.end();
        // A name already being expanded is passed through as it is, which ends cycles. With
        // `#define A B` and `#define B A`, A leads to B, B leads back to A, and that A is emitted.
        if (found == macros_.end() || expanding_.count(t.text)) {
            out.push_back(t);
            return;
        }
        expanding_.insert(t.text);
        // Works on a copy of each token, so the location set below does not alter the stored
        // macro.
        for (Token body : found->second) {
            body.at = t.at;  // faults are reported where the name was used
            expand(body, out, depth + 1);
        }
        // Only the nesting matters: once the body is done, the same name can be expanded again
        // later in the line.
        expanding_.erase(t.text);
    }

    std::vector<fs::path> includeDirs_;
    std::map<std::string, std::vector<Token>> macros_;
    // Names whose bodies are being replaced right now; empty between two top-level calls of
    // expand().
    std::set<std::string> expanding_;
    Source source_;
    int depth_ = 0;
    // First physical line of the logical line read most recently; run() gives it to the End token.
    int lastLine_ = 0;
};

}  // namespace

// Each call starts with a new Preprocessor, so macros from one script do not carry over to the
// next.
Source preprocess(const fs::path& script, const std::vector<fs::path>& includeDirs) {
    return Preprocessor(includeDirs).run(script);
}

}  // namespace rescomp
