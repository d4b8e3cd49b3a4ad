/*
 * Splits a command line in one pass from left to right. An index moves through the text; each
 * reader appends to the argument it is given and returns the index where it stopped. The first
 * word goes through readProgramName, the others through readArgument, with blanks skipped between
 * them.
 */
#include "host/command_line.h"

namespace host {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program name: quoted without escapes, or up to the first blank.
std::size_t readProgramName(std::string_view line, std::size_t i, std::string& out) {
    if (i < line.size() && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) close = line.size();
        out.assign(line.substr(i + 1, close - i - 1));
        // Reading goes on after the closing quote, so text that touches it joins the name:
        // "C:\dir\"x becomes C:\dir\x.
        i = close == line.size() ? close : close + 1;
    }
    while (i < line.size() && !isBlank(line[i])) out += line[i++];
    return i;
}

std::size_t readArgument(std::string_view line, std::size_t i, std::string& out) {
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
        if (line[i] == '\\') {
            std::size_t run = 0;
            while (i < line.size() && line[i] == '\\') ++run, ++i;
            if (i < line.size() && line[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote. After an
                // even count the quote is left for the next pass, which toggles quoted.
                out.append(run / 2, '\\');
                if (run % 2) out += line[i++];
            } else {
                out.append(run, '\\');
            }
            continue;
        }
        if (line[i] == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        out += line[i++];
    }
    return i;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return args;
    args.emplace_back();
    i = readProgramName(line, i, args.back());
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) break;
        // Added before reading, so that a bare "" still yields an argument, an empty one.
        args.emplace_back();
        i = readArgument(line, i, args.back());
    }
    return args;
}

}  // namespace host
