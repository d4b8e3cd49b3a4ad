// rescomp: compiles a resource script into a C++ source that links the resources into a program.
//
//   rescomp [-I dir]... [--depfile file] [--function name] script.rc output.cpp
//
// The depfile lists the script, every header it includes and every file it names, so the build
// runs rescomp again when any of them changes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "compile.h"
#include "tokens.h"

namespace fs = std::filesystem;

namespace {

// Gives back 2 so that main can return its result directly: exit status 2 means a bad command
// line, 1 a script or file that failed.
int usage(const std::string& why) {
    std::cerr << "rescomp: " << why << "\n"
              << "usage: rescomp [-I dir]... [--depfile file] [--function name] script.rc output.cpp\n";
    return 2;
}

// Guards the --function value, which becomes a function name in the generated C++. The casts
// matter because the cctype calls are undefined for a negative char.
bool isIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string depfileEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

// Written beside and moved in place, so a failed run never leaves half a file.
bool writeFile(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        // The inner block ends the stream's life here, so the text is flushed and the file closed
        // before the rename below. Binary mode keeps newlines as they are on every platform.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    std::error_code error;
    // The overload with an error code reports failure through the return value instead of
    // throwing, which main does not catch.
    fs::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> includeDirs;
    std::string function = "harnoltResources";
    std::optional<fs::path> depfile;
    std::vector<std::string> positional;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        // Takes the next argument and moves k past it, so the loop does not read an option's value
        // as a positional argument. Call it once per option.
        auto value = [&]() -> std::optional<std::string> {
            if (k + 1 >= argc) return std::nullopt;
            return std::string(argv[++k]);
        };
        if (arg == "-I" || arg == "--depfile" || arg == "--function") {
            auto v = value();
            if (!v) return usage(arg + " needs a value");
            if (arg == "-I") includeDirs.emplace_back(*v);
            else if (arg == "--depfile") depfile = *v;
            else function = *v;
        } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
            // The joined form: `-Iinclude` adds `include`.
            includeDirs.emplace_back(arg.substr(2));
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usage("need a script and an output file");
    if (!isIdentifier(function)) return usage("--function needs a C++ identifier");
    fs::path script = positional[0];
    fs::path output = positional[1];

    rescomp::Compiled compiled;
    try {
        compiled = rescomp::compile(script, includeDirs);
    } catch (const rescomp::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }

    if (!writeFile(output, rescomp::generateSource(compiled, function, script.filename().string()))) {
        std::cerr << "rescomp: cannot write " << output.string() << "\n";
        return 1;
    }
    // Reached only once the output is in place, so a failed compile leaves an earlier depfile
    // untouched.
    if (depfile) {
        std::ostringstream deps;
        deps << depfileEscape(fs::absolute(output).lexically_normal().string()) << ":";
        deps << " \\\n  " << depfileEscape(fs::absolute(script).lexically_normal().string());
        std::vector<fs::path> seen;
        for (const auto& d : compiled.dependencies) {
            // A header included twice is listed once, at its first position.
            if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
            seen.push_back(d);
            deps << " \\\n  " << depfileEscape(d.string());
        }
        deps << "\n";
        if (!writeFile(*depfile, deps.str())) {
            std::cerr << "rescomp: cannot write " << depfile->string() << "\n";
            return 1;
        }
    }
    return 0;
}
