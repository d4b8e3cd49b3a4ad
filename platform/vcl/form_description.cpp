/*
 * Turns the text form of a form description into a tree of DfmObject by recursive descent, reading
 * from front to back. document() reads one root object; object() calls itself for nested objects
 * and value() for what follows each '='. value() picks the reader for its kind from a single
 * character. They all share the position and the line count, and the first mistake ends the parse
 * with an EReadError, so a caller gets a whole tree or none.
 */
#include "vcl/form_description.h"

#include <cctype>

#include "vcl/sysutils.h"

namespace vcl {
namespace {

class Parser {
public:
    // The text is only viewed, so it must outlive the parser; the tree holds its own copies of
    // names and values.
    explicit Parser(std::string_view text) : text_(text) {}

    DfmObject document() {
        DfmObject root = object(1);
        skipBlanks();
        if (pos_ < text_.size()) fail("text after the last 'end'");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw EReadError("Form description, line " + std::to_string(line_) + ": " + what);
    }

    // Line breaks are counted here and nowhere else. The line number stays right because no other
    // reader steps over one: string() refuses them and binary() skips blanks before each
    // character.
    void skipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') ++line_;
            if (!std::isspace(static_cast<unsigned char>(c))) break;
            ++pos_;
        }
    }
    bool peek(char c) {
        skipBlanks();
        return pos_ < text_.size() && text_[pos_] == c;
    }
    void expect(char c) {
        if (!peek(c)) fail(std::string("'") + c + "' expected");
        ++pos_;
    }
    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    std::string identifier() {
        skipBlanks();
        std::size_t start = pos_;
        if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
        }
        if (pos_ == start) fail("a name expected");
        return std::string(text_.substr(start, pos_ - start));
    }
    // On a mismatch only blanks are consumed, so the caller can read a name at the same place. The
    // character after the word must not continue a name: 'endX' is a property name, not 'end'
    // followed by 'X'.
    bool keyword(std::string_view word) {
        skipBlanks();
        if (text_.substr(pos_, word.size()).size() != word.size()) return false;
        if (!SameText(text_.substr(pos_, word.size()), word)) return false;
        if (pos_ + word.size() < text_.size() && identChar(text_[pos_ + word.size()])) return false;
        pos_ += word.size();
        return true;
    }

    DfmObject object(int depth) {
        // The root is at depth 1, so depth 256 is accepted and 257 refused before it recurses
        // further.
        if (depth > kMaxFormNesting) fail("objects nested deeper than " + std::to_string(kMaxFormNesting));
        if (!keyword("object")) fail("'object' expected");
        DfmObject o;
        o.line = line_;
        o.name = identifier();
        expect(':');
        o.className = identifier();
        for (;;) {
            if (keyword("end")) return o;
            skipBlanks();
            if (pos_ >= text_.size()) fail("'end' expected");
            std::size_t save = pos_;
            int saveLine = line_;
            if (keyword("object")) {
                // object() reads the word 'object' itself, so the position goes back in front of
                // it.
                pos_ = save, line_ = saveLine;
                o.children.push_back(object(depth + 1));
                continue;
            }
            std::string name = identifier();
            while (peek('.')) {
                ++pos_;
                name += '.' + identifier();
            }
            expect('=');
            o.properties.emplace_back(std::move(name), value());
        }
    }

    DfmValue value() {
        skipBlanks();
        if (pos_ >= text_.size()) fail("a value expected");
        char c = text_[pos_];
        DfmValue v;
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = DfmValue::Kind::Integer;
            v.integer = integer();
        } else if (c == '\'' || c == '#') {
            v.kind = DfmValue::Kind::String;
            v.text = string();
        } else if (c == '[') {
            v.kind = DfmValue::Kind::Set;
            ++pos_;
            if (!peek(']')) {
                // ++pos_ steps over the comma and is never zero there, so the loop goes on; a name
                // must then follow, which refuses '[a,]'.
                do {
                    v.set.push_back(identifier());
                } while (peek(',') && ++pos_);
            }
            expect(']');
        } else if (c == '{') {
            v.kind = DfmValue::Kind::Binary;
            ++pos_;
            v.data = binary();
        } else {
            v.kind = DfmValue::Kind::Identifier;
            v.text = identifier();
        }
        return v;
    }

    long long integer() {
        bool negative = text_[pos_] == '-';
        if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
        if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) fail("a number expected");
        long long n = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            // Tested before the multiplication, so n is at most 100000000000000 there and the
            // result at most 1000000000000009, well within long long.
            if (n > 100000000000000LL) fail("number too large");
            n = n * 10 + (text_[pos_++] - '0');
        }
        return negative ? -n : n;
    }

    // 'quoted' pieces and #code characters side by side; '+' joins pieces across lines.
    std::string string() {
        std::string out;
        for (;;) {
            if (pos_ < text_.size() && text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n') fail("unterminated string");
                    if (text_[pos_] == '\'') {
                        // Two quotes in a row stand for one: 'it''s' gives it's. A single quote
                        // ends the piece.
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            out += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    out += text_[pos_++];
                }
            } else if (pos_ < text_.size() && text_[pos_] == '#') {
                ++pos_;
                long long code = 0;
                std::size_t start = pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                    code = code * 10 + (text_[pos_++] - '0');
                    // Checked after each digit, so code never grows past 255 * 10 + 9 = 2559 and a
                    // long run of digits cannot overflow it.
                    if (code > 255) fail("bad character code");
                }
                if (pos_ == start) fail("bad character code");
                out += static_cast<char>(code);
            } else if (peek('+')) {
                ++pos_;
                skipBlanks();
                // Without this check the next round would simply return, and a dangling '+' would
                // pass unnoticed.
                if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '#')) fail("a string expected after '+'");
            } else {
                return out;
            }
        }
    }

    std::vector<std::uint8_t> binary() {
        std::vector<std::uint8_t> out;
        // Holds the first digit of a pair, or -1 between pairs. For 1b it becomes 1, then 1 * 16 +
        // 11 = 27 is stored. Blanks and line breaks may fall between the two digits.
        int high = -1;
        for (;;) {
            skipBlanks();
            if (pos_ >= text_.size()) fail("'}' expected");
            char c = text_[pos_++];
            if (c == '}') break;
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : std::isxdigit(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                                                                       : -1;
            if (digit < 0) fail("a hexadecimal digit expected");
            if (high < 0) {
                high = digit;
            } else {
                out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0) fail("an odd number of hexadecimal digits");
        return out;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

DfmObject parseFormDescription(std::string_view text) { return Parser(text).document(); }

}  // namespace vcl
