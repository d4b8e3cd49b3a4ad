#include "source.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace resfile {
namespace {

// A C++ string literal: plain characters as they are, everything else as an octal escape, which
// never runs on into the next character.
std::string cString(const std::string& text) {
    std::string out = "\"";
    // Unsigned matters here: isalnum is undefined for negative values other than EOF, and a
    // sign-extended byte would print as more than three octal digits.
    for (unsigned char c : text) {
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

std::string generateSource(const std::vector<Resource>& resources, const std::string& function,
                           const std::string& scriptName) {
    std::ostringstream out;
    out << "// Made from the resources of " << scriptName << " at build time; edits here are lost.\n"
        << "#include \"win32/resource_module.h\"\n\nnamespace {\n\n";
    for (std::size_t r = 0; r < resources.size(); ++r) {
        const auto& data = resources[r].data;
        if (data.empty()) continue;
        out << "alignas(4) const std::uint8_t resource" << r << "[] = {";
        for (std::size_t k = 0; k < data.size(); ++k) {
            static const char hex[] = "0123456789ABCDEF";
            out << (k % 16 == 0 ? "\n    " : " ") << "0x" << hex[data[k] >> 4] << hex[data[k] & 15] << ',';
        }
        out << "\n};\n\n";
    }
    if (!resources.empty()) {
        out << "const win32::ResourceEntry entries[] = {\n";
        for (std::size_t r = 0; r < resources.size(); ++r) {
            const Resource& res = resources[r];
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
        << "    static const win32::ResourceModule module{" << (resources.empty() ? "{}" : "entries") << "};\n"
        << "    return module;\n}\n";
    return out.str();
}

}  // namespace resfile
