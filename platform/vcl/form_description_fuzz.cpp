// libFuzzer target for the form description parser: any text is read or refused with EReadError,
// never crashes or runs away (AddressSanitizer and UndefinedBehaviorSanitizer watch), and a tree
// that was read, written out again and read once more is the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vcl/form_description.h"
#include "vcl/sysutils.h"

namespace {

// Strings as quoted pieces, control characters as #codes (a quoted piece cannot hold a line
// break), so any byte survives the trip.
void writeString(const std::string& text, std::string& out) {
    // An empty string still needs its two quotes: with nothing after '=', the parser would take
    // the next line's first word as the value.
    if (text.empty()) {
        out += "''";
        return;
    }
    bool quoted = false;
    for (char c : text) {
        // Taken as unsigned, bytes from 0x80 up go inside the quotes; as negative chars they would
        // fall into the #code branch.
        auto u = static_cast<unsigned char>(c);
        // A quote opens before the first printable character of a run and closes before a code: a,
        // line break, 5 becomes 'a'#10'5'. The quote before 5 also keeps that digit out of the
        // code.
        if (u >= 0x20 && u != 0x7F) {
            if (!quoted) out += '\'', quoted = true;
            out += c;
            if (c == '\'') out += '\'';
        } else {
            if (quoted) out += '\'', quoted = false;
            out += '#' + std::to_string(u);
        }
    }
    if (quoted) out += '\'';
}

void writeValue(const vcl::DfmValue& v, std::string& out) {
    using Kind = vcl::DfmValue::Kind;
    switch (v.kind) {
        case Kind::Integer: out += std::to_string(v.integer); break;
        case Kind::Identifier: out += v.text; break;
        case Kind::String: writeString(v.text, out); break;
        case Kind::Set:
            out += '[';
            for (std::size_t k = 0; k < v.set.size(); ++k) out += (k ? ", " : "") + v.set[k];
            out += ']';
            break;
        case Kind::Binary: {
            out += '{';
            // Room for two digits and the terminating zero.
            char hex[3];
            for (std::uint8_t b : v.data) std::snprintf(hex, sizeof hex, "%02X", b), out += hex;
            out += '}';
            break;
        }
    }
}

// Writes properties before children. The parser keeps the two in separate lists, so a text that
// mixed them still gives the same tree.
void writeObject(const vcl::DfmObject& o, std::string& out) {
    out += "object " + o.name + ": " + o.className + "\n";
    for (const auto& [name, value] : o.properties) {
        out += name + " = ";
        writeValue(value, out);
        out += '\n';
    }
    for (const auto& child : o.children) writeObject(child, out);
    out += "end\n";
}

bool same(const vcl::DfmValue& a, const vcl::DfmValue& b) {
    return a.kind == b.kind && a.integer == b.integer && a.text == b.text && a.set == b.set && a.data == b.data;
}

// The line member is not compared: the written text breaks its lines differently, so equal trees
// can carry different line numbers.
bool same(const vcl::DfmObject& a, const vcl::DfmObject& b) {
    if (a.name != b.name || a.className != b.className || a.properties.size() != b.properties.size() ||
        a.children.size() != b.children.size())
        return false;
    for (std::size_t k = 0; k < a.properties.size(); ++k)
        if (a.properties[k].first != b.properties[k].first || !same(a.properties[k].second, b.properties[k].second))
            return false;
    for (std::size_t k = 0; k < a.children.size(); ++k)
        if (!same(a.children[k], b.children[k])) return false;
    return true;
}

}  // namespace

// Text refused by the first parse ends the run quietly. Once a tree exists, the parser must accept
// what writeObject makes of it, so a second EReadError or a different tree aborts, which libFuzzer
// reports as a crash. The written text is printed first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vcl::DfmObject tree;
    try {
        tree = vcl::parseFormDescription(text);
    } catch (const EReadError&) {
        return 0;
    }
    std::string written;
    writeObject(tree, written);
    vcl::DfmObject again;
    try {
        again = vcl::parseFormDescription(written);
    } catch (const EReadError& e) {
        std::fprintf(stderr, "the written form is refused: %s\n%s", e.what(), written.c_str());
        std::abort();
    }
    if (!same(tree, again)) {
        std::fprintf(stderr, "the written form reads back differently:\n%s", written.c_str());
        std::abort();
    }
    return 0;
}
