// The resource script as tokens: comments gone, preprocessor lines obeyed, macros replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

struct Location {
    std::string file;
    int line = 0;
};

// Every fault in a script; the message already names the place.
struct Error : std::runtime_error {
    Error(const Location& at, const std::string& what)
        : std::runtime_error(at.file + ":" + std::to_string(at.line) + ": error: " + what) {}
};

enum class Kind { Identifier, Number, String, Punct, End };

struct Token {
    Kind kind = Kind::End;
    std::string text;         // identifier, punctuation, or the decoded string (UTF-8)
    std::int64_t number = 0;
    bool isLong = false;      // a number with an L suffix: a DWORD where WORDs are the rule
    Location at;
};

struct Source {
    std::vector<Token> tokens;  // ends with one End token
    std::vector<std::filesystem::path> includes;  // every header read, for the depfile
};

// Reads a script and whatever it includes. Headers named .h or .c contribute only their
// preprocessor lines, as with the platform's own compiler. Throws Error.
Source preprocess(const std::filesystem::path& script,
                  const std::vector<std::filesystem::path>& includeDirs);

// The constants the scripts take from the platform's system headers, which we do not have.
const std::map<std::string, std::int64_t>& systemConstants();

}  // namespace rescomp
