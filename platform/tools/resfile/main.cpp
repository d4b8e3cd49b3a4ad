// resfile: turns a .res file into the C++ source that links its resources into a program.
//
//   resfile [--function name] [--script name] input.res output.cpp
//
// --script names the resource script in the source's header comment. A malformed file is
// reported as `input.res: error: ...` and nothing is written.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "res_file.h"
#include "source.h"

namespace fs = std::filesystem;

namespace {

int usage(const std::string& why) {
    std::cerr << "resfile: " << why << "\n"
              << "usage: resfile [--function name] [--script name] input.res output.cpp\n";
    return 2;
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Written beside and moved in place, so a failed run never leaves half a file.
bool writeFile(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    std::string function = "harnoltResources";
    std::string scriptName;
    std::vector<std::string> positional;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg == "--function" || arg == "--script") {
            if (k + 1 >= argc) return usage(arg + " needs a value");
            (arg == "--function" ? function : scriptName) = argv[++k];
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usage("need an input and an output file");
    if (!isIdentifier(function)) return usage("--function needs a C++ identifier");
    const std::string input = positional[0];
    if (scriptName.empty()) scriptName = fs::path(input).filename().string();

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": error: cannot open the file\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<resfile::Resource> resources;
    try {
        resources = resfile::read(bytes);
    } catch (const resfile::FormatError& error) {
        std::cerr << input << ": error: " << error.what() << "\n";
        return 1;
    }
    if (!writeFile(positional[1], resfile::generateSource(resources, function, scriptName))) {
        std::cerr << positional[1] << ": error: cannot write the file\n";
        return 1;
    }
    return 0;
}
