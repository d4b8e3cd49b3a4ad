// reg query|add|delete|import|export on the prefix's hives, with the syntax and output of
// Windows' reg. There is nobody to ask: where reg would ask before it overwrites or deletes, /f
// (or /y) must say so.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/posix/posix_machine.h"
#include "host/reg_text.h"
#include "host/text.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

using host::Hive;
using host::RegistryStatus;
using host::RegistryTree;
using host::RegistryValue;

constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
// HKEY_CLASSES_ROOT has no hive of its own here: parseKey and splitByHive both map it to this path
// in the local machine hive, and the two must agree.
constexpr std::string_view kClassesPath = "Software\\Classes";

// A key as a person names it, and where it lives.
struct KeyName {
    Hive hive;
    std::string rootName;  // the long name it is shown with
    std::string path;      // in the hive
    // Differs from path only for HKEY_CLASSES_ROOT, where path has Software\Classes in front.
    // Empty means that the root itself was named, which remove relies on.
    std::string shownPath; // below the root it was named with
    std::string full() const { return shownPath.empty() ? rootName : rootName + "\\" + shownPath; }
};

// The root is the text up to the first backslash, matched by short or long name in any case.
// Trailing backslashes are dropped, so "HKCR\.txt\" gives the path "Software\Classes\.txt", the
// shownPath ".txt" and "HKEY_CLASSES_ROOT\.txt" from full(). Another root throws UsageError.
KeyName parseKey(const std::string& text) {
    std::size_t slash = text.find('\\');
    std::string root = text.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    using host::equalIgnoringCase;
    if (equalIgnoringCase(root, "HKLM") || equalIgnoringCase(root, kLocalMachine))
        return {Hive::LocalMachine, std::string(kLocalMachine), rest, rest};
    if (equalIgnoringCase(root, "HKCU") || equalIgnoringCase(root, kCurrentUser))
        return {Hive::CurrentUser, std::string(kCurrentUser), rest, rest};
    if (equalIgnoringCase(root, "HKCR") || equalIgnoringCase(root, kClassesRoot))
        return {Hive::LocalMachine, std::string(kClassesRoot),
                rest.empty() ? std::string(kClassesPath) : std::string(kClassesPath) + "\\" + rest, rest};
    throw UsageError("the key must start with HKLM, HKCU or HKCR: " + text);
}

// Null for a number without a name here, which printValue handles. typeOf passes the result on
// unchecked, so its list may hold only numbers that have a case in this switch.
const char* typeName(std::uint32_t type) {
    switch (type) {
        case 0: return "REG_NONE";
        case 1: return "REG_SZ";
        case 2: return "REG_EXPAND_SZ";
        case 3: return "REG_BINARY";
        case 4: return "REG_DWORD";
        case 7: return "REG_MULTI_SZ";
        case 11: return "REG_QWORD";
        default: return nullptr;
    }
}

constexpr std::uint32_t kTypes[] = {1, 2, 7, 4, 11, 3, 0};

std::optional<std::uint32_t> typeOf(const std::string& name) {
    for (std::uint32_t t : kTypes)
        if (host::equalIgnoringCase(name, typeName(t))) return t;
    return std::nullopt;
}

// "REG_SZ, REG_EXPAND_SZ, ...": what /t takes.
std::string typeNames() {
    std::string names;
    for (std::uint32_t t : kTypes) names += (names.empty() ? "" : ", ") + std::string(typeName(t));
    return names;
}

std::string dataText(const RegistryValue& v) {
    const auto& d = v.data;
    char buffer[32];
    if (auto text = host::regStringText(v)) return *text;
    if (v.type == 4 && d.size() == 4) {
        std::snprintf(buffer, sizeof buffer, "0x%x", d[0] | d[1] << 8 | d[2] << 16 | unsigned(d[3]) << 24);
        return buffer;
    }
    if (v.type == 11 && d.size() == 8) {
        unsigned long long q = 0;
        for (int i = 7; i >= 0; --i) q = q << 8 | d[std::size_t(i)];
        std::snprintf(buffer, sizeof buffer, "0x%llx", q);
        return buffer;
    }
    if (v.type == 7) {
        std::string out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (d[i] != 0) continue;
            if (i == start) break;  // the empty string that ends the list
            if (!out.empty()) out += "\\0";
            out.append(d.begin() + long(start), d.begin() + long(i));
            start = i + 1;
        }
        return out;
    }
    std::string out;
    for (std::uint8_t b : d) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

void printValue(std::ostream& out, const std::string& name, const RegistryValue& v) {
    // Lives outside the if because type may point into it until the line is written. A type 8, for
    // example, is shown as 0x8.
    char unknown[16];
    const char* type = typeName(v.type);
    if (!type) {
        std::snprintf(unknown, sizeof unknown, "0x%x", v.type);
        type = unknown;
    }
    out << "    " << (name.empty() ? "(Default)" : name) << "    " << type << "    " << dataText(v) << '\n';
}

// The status as an error line; true when it is Ok.
bool reportStatus(host::posix::PosixMachine& machine, RegistryStatus status, const KeyName& key, std::ostream& err) {
    const std::string& file = machine.hivePath(key.hive);
    switch (status) {
        case RegistryStatus::Ok: return true;
        // Two causes share this status: a hive that may not be written gets the hint about chmod,
        // anything else the plain refusal.
        case RegistryStatus::AccessDenied:
            if (!machine.mayWriteRegistry(key.hive))
                err << "harnolt-prefix: " << file << " (the hive of " << key.full() << ") is read-only; 'chmod u+w "
                    << file << "' lets it change\n";
            else
                err << "harnolt-prefix: access is denied: " << key.full() << " (" << file << ")\n";
            break;
        case RegistryStatus::Damaged:
            err << "harnolt-prefix: the hive of " << key.full() << " cannot be read (see above); it is left as it is\n";
            break;
        case RegistryStatus::StorageFailed:
            err << "harnolt-prefix: the change to " << key.full() << " could not be stored\n";
            break;
    }
    return false;
}

int notFound(const KeyName& key, std::ostream& err) {
    err << "harnolt-prefix: the registry key or value was not found: " << key.full() << '\n';
    return kFailure;
}

// The options after KEY: "/v" takes a name, "/t", "/s", "/d" their text; the rest are flags.
struct Options {
    std::optional<std::string> value;  // "" with /ve
    bool allValues = false;            // /va
    std::optional<std::string> type, separator, data;
    bool force = false;                // /f, /y
    bool subkeys = false;              // /s in a query
    std::vector<std::string> plain;    // arguments that are not options
};

// allowed has a space on both sides of every name, so that looking for " v " cannot match inside
// "ve". An entry "s:" makes /s take a separator, while "s" makes it a flag. When an option with a
// text is repeated, the last one counts.
Options parseOptions(const std::vector<std::string>& args, std::size_t from, std::string_view allowed) {
    Options o;
    // Moves i onto the option's text, so the loop never looks at that text as an option: "/d /f"
    // stores "/f" as the data and does not set force.
    auto take = [&](std::size_t& i) -> std::string {
        if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
        return args[++i];
    };
    for (std::size_t i = from; i < args.size(); ++i) {
        std::string a = host::lowerAscii(args[i]);
        // A lone "/" or "-" is a plain argument too. It is kept as it was typed; the lowered copy
        // serves only to recognize options.
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) {
            o.plain.push_back(args[i]);
            continue;
        }
        std::string name = a.substr(1);
        const bool separatorOption = name == "s" && allowed.find(" s: ") != std::string_view::npos;
        if (!separatorOption && allowed.find(" " + name + " ") == std::string_view::npos)
            throw UsageError("unknown option " + args[i]);
        if (name == "v") o.value = take(i);
        else if (name == "ve") o.value = "";
        else if (name == "va") o.allValues = true;
        else if (name == "t") o.type = take(i);
        else if (name == "d") o.data = take(i);
        else if (name == "f" || name == "y") o.force = true;
        else if (separatorOption) o.separator = take(i);
        else if (name == "s") o.subkeys = true;
    }
    return o;
}

void printKey(std::ostream& out, const RegistryTree& tree, const std::string& path, const std::string& full,
              bool recurse) {
    // A stack, not recursion: a deep hive may not exhaust anything here either.
    std::vector<std::pair<std::string, std::string>> pending{{path, full}};
    while (!pending.empty()) {
        // The pair is copied out, since pop_back destroys the element and the loop then adds to
        // the vector.
        auto [p, f] = pending.back();
        pending.pop_back();
        out << '\n' << f << '\n';
        // The names come from this same key of the tree, which is why the value is dereferenced
        // without a check.
        for (const std::string& name : tree.valueNames(p)) printValue(out, name, *tree.value(p, name));
        const auto subkeys = tree.subkeyNames(p);
        if (!recurse) {
            if (!subkeys.empty()) out << '\n';
            for (const std::string& sub : subkeys) out << f << '\\' << sub << '\n';
            continue;
        }
        // Pushed last to first, so the first subkey is on top and its whole branch is printed
        // before the next one. An empty p is the hive's root, whose subkeys get no leading
        // backslash in their path.
        for (auto s = subkeys.rbegin(); s != subkeys.rend(); ++s)
            pending.emplace_back(p.empty() ? *s : p + "\\" + *s, f + "\\" + *s);
    }
}

int query(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err) {
    if (args.size() < 2) throw UsageError("reg query needs a key");
    const KeyName key = parseKey(args[1]);
    Options o = parseOptions(args, 2, " v ve s ");
    if (!o.plain.empty()) throw UsageError("unexpected argument " + o.plain[0]);
    bool found = false;
    // Output is collected here and reaches out only once the status is Ok and something was found,
    // so a failed query prints no partial result.
    std::ostringstream text;
    RegistryStatus status = machine.readRegistry(key.hive, [&](const RegistryTree& tree) {
        // A missing key and a missing value both leave found false and end in the same notFound
        // message.
        if (!tree.keyExists(key.path)) return;
        if (o.value) {
            auto v = tree.value(key.path, *o.value);
            if (!v) return;
            text << '\n' << key.full() << '\n';
            printValue(text, *o.value, *v);
        } else {
            printKey(text, tree, key.path, key.full(), o.subkeys);
        }
        found = true;
    });
    if (!reportStatus(machine, status, key, err)) return kFailure;
    if (!found) return notFound(key, err);
    out << text.str() << '\n';
    return kSuccess;
}

// Pairs of hex digits and nothing else, as reg takes binary data: no sign, blank or "0x".
std::vector<std::uint8_t> hexBytes(const std::string& text) {
    if (text.size() % 2) throw UsageError("binary data needs an even number of hex digits: " + text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::optional<std::uint64_t> byte = host::parseDigits(std::string_view(text).substr(i, 2), 16);
        if (!byte) throw UsageError("not hex digits: " + text);
        bytes.push_back(std::uint8_t(*byte));
    }
    return bytes;
}

// Decimal, or hexadecimal after "0x" as reg reads them; a leading 0 is no octal. Digits only
// after that: no sign, blank or second "0x".
std::uint64_t number(const std::string& text, std::uint64_t max) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::optional<std::uint64_t> value = host::parseDigits(std::string_view(text).substr(hex ? 2 : 0), hex ? 16 : 10, max);
    if (!value) throw UsageError("not a number in range: " + text);
    return *value;
}

RegistryValue valueOf(std::uint32_t type, const std::string& data, const std::string& separator) {
    switch (type) {
        case 1:
        case 2: return host::regString(data, type);
        // The limit given to number makes this cast lossless: 4294967296 is refused, not cut down
        // to 0.
        case 4: return host::regDword(std::uint32_t(number(data, 0xFFFFFFFFu)));
        case 11: {
            std::uint64_t q = number(data, ~0ull);
            RegistryValue v{11, {}};
            // Lowest byte first, the order in which dataText puts the number together again.
            for (int i = 0; i < 8; ++i) v.data.push_back(std::uint8_t(q >> (8 * i)));
            return v;
        }
        case 7: {
            RegistryValue v{7, {}};
            // An empty separator would be found at every position and could not divide anything.
            if (separator.empty()) throw UsageError("/s needs a separator");
            // A separator at the end ends the list, as in "fax\0mail\0".
            std::string_view list = data;
            // Only one separator is removed. With the default, "fax\0mail\0" becomes "fax\0mail"
            // and is stored as fax, 0, mail, 0, 0, which is 10 bytes; "fax\0\0" still has an empty
            // string at its end and is refused, because an empty string would end the stored list
            // early.
            if (list.ends_with(separator)) list.remove_suffix(separator.size());
            // list does not change inside the loop, so its condition only skips an empty list,
            // which is stored as a single zero. Otherwise the break after the last part ends the
            // loop.
            for (std::size_t start = 0; !list.empty();) {
                std::size_t end = list.find(separator, start);
                std::string_view part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (part.empty()) throw UsageError("an empty string in a REG_MULTI_SZ: " + data);
                v.data.insert(v.data.end(), part.begin(), part.end());
                v.data.push_back(0);
                if (end == std::string::npos) break;
                start = end + separator.size();
            }
            v.data.push_back(0);
            return v;
        }
        // Reached for REG_NONE and REG_BINARY, the types typeOf knows that have no case above.
        default: return RegistryValue{type, hexBytes(data)};
    }
}

int add(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
    if (args.size() < 2) throw UsageError("reg add needs a key");
    const KeyName key = parseKey(args[1]);
    Options o = parseOptions(args, 2, " v ve t s: d f ");
    if (!o.plain.empty()) throw UsageError("unexpected argument " + o.plain[0]);
    std::optional<RegistryValue> value;
    if (o.value || o.type || o.data) {
        auto type = typeOf(o.type.value_or("REG_SZ"));
        if (!type) throw UsageError("unknown type " + *o.type + " (the types are " + typeNames() + ")");
        value = valueOf(*type, o.data.value_or(""), o.separator.value_or("\\0"));
    }
    const std::string name = o.value.value_or("");
    if (!RegistryTree::isValidValueName(name)) {
        err << "harnolt-prefix: not a valid value name (at most " << host::kMaxValueNameLength
            << " characters, no line break)\n";
        return kFailure;
    }
    enum class Outcome { Done, BadKey, Exists } outcome = Outcome::Done;
    RegistryStatus status = machine.updateRegistry(key.hive, [&](RegistryTree& tree) {
        if (value && !o.force && tree.value(key.path, name)) {
            outcome = Outcome::Exists;
            return false;
        }
        if (!tree.createKey(key.path)) {
            outcome = Outcome::BadKey;
            return false;
        }
        if (value) tree.setValue(key.path, name, *value);
        return true;
    });
    if (!reportStatus(machine, status, key, err)) return kFailure;
    if (outcome == Outcome::Exists) {
        err << "harnolt-prefix: the value " << (name.empty() ? "(Default)" : name) << " of " << key.full()
            << " exists; /f overwrites it\n";
        return kFailure;
    }
    if (outcome == Outcome::BadKey) {
        err << "harnolt-prefix: not a valid key name (at most " << host::kMaxKeyNameLength
            << " characters a name and " << host::kMaxKeyDepth << " deep): " << key.full() << '\n';
        return kFailure;
    }
    out << "The operation completed successfully.\n";
    return kSuccess;
}

int remove(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    if (args.size() < 2) throw UsageError("reg delete needs a key");
    const KeyName key = parseKey(args[1]);
    Options o = parseOptions(args, 2, " v ve va f ");
    if (!o.plain.empty()) throw UsageError("unexpected argument " + o.plain[0]);
    if (!o.force) throw UsageError("reg delete asks first; /f deletes without asking");
    // Tests shownPath, not path: for a bare HKCR path is "Software\Classes", and that root must be
    // refused as well. With /v, /ve or /va only values go, so a root is allowed there.
    if (!o.value && !o.allValues && key.shownPath.empty()) {
        err << "harnolt-prefix: a root key cannot be deleted: " << key.full() << '\n';
        return kFailure;
    }
    bool found = false;
    RegistryStatus status = machine.updateRegistry(key.hive, [&](RegistryTree& tree) {
        if (!tree.keyExists(key.path)) return false;
        // A value name wins if /va is given too.
        if (o.value) {
            found = tree.deleteValue(key.path, *o.value);
        } else if (o.allValues) {
            for (const std::string& name : tree.valueNames(key.path)) tree.deleteValue(key.path, name);
            // The key exists, and that is enough: /va on a key without values succeeds, whereas /v
            // with a missing name ends in notFound.
            found = true;
        } else {
            found = tree.deleteBranch(key.path);
        }
        return found;
    });
    if (!reportStatus(machine, status, key, err)) return kFailure;
    if (!found) return notFound(key, err);
    out << "The operation completed successfully.\n";
    return kSuccess;
}

// The file's lines split between the two hives, each line at its own number so that errors name
// the right line: HKEY_CLASSES_ROOT becomes HKEY_LOCAL_MACHINE\Software\Classes.
struct SplitText {
    host::DecodedRegText localMachine, currentUser;
    bool hasLocalMachine = false, hasCurrentUser = false;
};

// The prefix must be the whole first part of the key: "HKEY_CURRENT_USER\Software" matches,
// "HKEY_CURRENT_USERS" does not. The size is compared first, so the index stays inside inner.
bool namesRoot(std::string_view inner, std::string_view root) {
    return host::startsWithIgnoringCase(inner, root) && (inner.size() == root.size() || inner[root.size()] == '\\');
}

enum class Target { Both, LocalMachine, CurrentUser };

// Hands each line of the file to `line` with the hive it goes to, the key lines of
// HKEY_CLASSES_ROOT as they read in HKEY_LOCAL_MACHINE; answers how many were so rewritten.
template <class Line>
std::size_t forEachLineByHive(std::string_view file, SplitText& split, Line line) {
    Target target = Target::Both;
    bool continues = false;
    std::size_t lineNo = 0, rewritten = 0;
    std::string classesLine;
    for (std::size_t start = 0; start <= file.size();) {
        const std::size_t end = std::min(file.find('\n', start), file.size());
        std::string_view original = file.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        std::string_view text = host::trimmed(original);
        const bool continuation = continues;
        continues = !text.empty() && text[0] != ';' && text[0] != '[' && text.back() == '\\';
        if (!continuation && !text.empty() && text[0] == '[') {
            std::string_view inner = text.substr(1);
            const bool closed = inner.ends_with(']');  // an unclosed line is the parser's to name
            if (closed) inner.remove_suffix(1);
            const std::string_view minus = !inner.empty() && inner[0] == '-' ? "-" : "";
            inner.remove_prefix(minus.size());
            if (namesRoot(inner, kClassesRoot)) {
                classesLine = "[" + std::string(minus) + std::string(kLocalMachine) + "\\" + std::string(kClassesPath) +
                              std::string(inner.substr(kClassesRoot.size())) + (closed ? "]" : "");
                original = classesLine;
                ++rewritten;
                target = Target::LocalMachine;
            } else if (namesRoot(inner, kCurrentUser)) {
                target = Target::CurrentUser;
            } else if (namesRoot(inner, kLocalMachine)) {
                target = Target::LocalMachine;
            } else {
                throw host::RegTextError(lineNo, "a key outside HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and "
                                                 "HKEY_CLASSES_ROOT");
            }
            (target == Target::LocalMachine ? split.hasLocalMachine : split.hasCurrentUser) = true;
        }
        line(target, original);
    }
    return rewritten;
}

// The text is read twice, once to size the two parts and once to fill them; a file of one hive
// (the usual case) is not copied at all.
SplitText splitByHive(host::DecodedRegText file) {
    SplitText split;
    split.localMachine.wide = split.currentUser.wide = file.wide;
    std::size_t localSize = 0, userSize = 0;
    const std::size_t rewritten = forEachLineByHive(file.text, split, [&](Target target, std::string_view line) {
        localSize += (target != Target::CurrentUser ? line.size() : 0) + 1;
        userSize += (target != Target::LocalMachine ? line.size() : 0) + 1;
    });
    if (rewritten == 0 && !split.hasCurrentUser) {
        split.localMachine.text = std::move(file.text);
        return split;
    }
    if (rewritten == 0 && !split.hasLocalMachine) {
        split.currentUser.text = std::move(file.text);
        return split;
    }
    split.localMachine.text.reserve(localSize);
    split.currentUser.text.reserve(userSize);
    forEachLineByHive(file.text, split, [&](Target target, std::string_view line) {
        if (target != Target::CurrentUser) split.localMachine.text += line;
        if (target != Target::LocalMachine) split.currentUser.text += line;
        split.localMachine.text += '\n';
        split.currentUser.text += '\n';
    });
    return split;
}

// The file's bytes, read once into a string of their size; why not, in the system's words.
std::optional<std::string> readWhole(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    why = std::strerror(errno);
    if (!in) return std::nullopt;
    why = "it could not be read whole";
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0)) return std::nullopt;
    std::string bytes(std::size_t(size), '\0');
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

int import(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    if (args.size() != 2) throw UsageError("reg import needs one file");
    std::string why;
    std::optional<std::string> bytes = readWhole(args[1], why);
    if (!bytes) {
        err << "harnolt-prefix: cannot read " << args[1] << " (" << why << ")\n";
        return kFailure;
    }
    SplitText split;
    try {
        split = splitByHive(host::decodeRegText(std::move(*bytes)));
        // Checked whole before anything changes: a malformed file changes nothing.
        RegistryTree probe;
        host::mergeRegText(probe, split.localMachine, kLocalMachine);
        probe = RegistryTree();
        host::mergeRegText(probe, split.currentUser, kCurrentUser);
    } catch (const host::RegTextError& e) {
        err << "harnolt-prefix: " << args[1] << ":" << e.line() << ": " << e.reason() << "; nothing imported\n";
        return kFailure;
    }
    const struct {
        bool present;
        Hive hive;
        host::DecodedRegText& text;
        std::string_view root;
    } parts[] = {{split.hasLocalMachine, Hive::LocalMachine, split.localMachine, kLocalMachine},
                 {split.hasCurrentUser, Hive::CurrentUser, split.currentUser, kCurrentUser}};
    for (const auto& part : parts) {
        if (!part.present) continue;
        RegistryStatus status = machine.updateRegistry(part.hive, [&](RegistryTree& tree) {
            host::mergeRegText(tree, part.text, part.root);
            // Merged: its text goes before the hive's own is written.
            std::string().swap(part.text.text);
            return true;
        });
        if (!reportStatus(machine, status, {part.hive, std::string(part.root), "", ""}, err)) return kFailure;
    }
    out << "The operation completed successfully.\n";
    return kSuccess;
}

int exportKey(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
    if (args.size() < 3) throw UsageError("reg export needs a key and a file");
    const KeyName key = parseKey(args[1]);
    Options o = parseOptions(args, 3, " y ");
    if (!o.plain.empty()) throw UsageError("unexpected argument " + o.plain[0]);
    const std::string& file = args[2];
    // Existence is judged by whether the file opens for reading. This comes before the registry is
    // read.
    if (!o.force && std::ifstream(file)) {
        err << "harnolt-prefix: " << file << " exists; /y overwrites it\n";
        return kFailure;
    }
    std::optional<std::string> text;
    RegistryStatus status = machine.readRegistry(key.hive, [&](const RegistryTree& tree) {
        // full() passes the name the user chose, so a key below HKCR is handed over under
        // HKEY_CLASSES_ROOT, a root that splitByHive maps back on import.
        if (auto branch = tree.branch(key.path)) text = host::toRegText(*branch, key.full(), true);
    });
    if (!reportStatus(machine, status, key, err)) return kFailure;
    if (!text) return notFound(key, err);
    // Opened only now because trunc empties the file: a missing key or an unreadable hive leaves
    // an existing file as it was.
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    // Without the flush a full disk could go unnoticed, since the text may still sit in the
    // stream's buffer.
    if (!(outFile << *text) || !outFile.flush()) {
        err << "harnolt-prefix: cannot write " << file << '\n';
        return kFailure;
    }
    out << "The operation completed successfully.\n";
    return kSuccess;
}

}  // namespace

// args still starts with the verb, which is why the operations find their key or file at args[1].
// Wrong usage leaves as UsageError for the caller to handle; other failures are written to err and
// return kFailure.
int runReg(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    if (args.empty()) throw UsageError("reg needs query, add, delete, import or export");
    const std::string verb = host::lowerAscii(args[0]);
    if (verb == "query") return query(machine, args, out, err);
    if (verb == "add") return add(machine, args, out, err);
    if (verb == "delete") return remove(machine, args, out, err);
    if (verb == "import") return import(machine, args, out, err);
    if (verb == "export") return exportKey(machine, args, out, err);
    throw UsageError("unknown reg operation " + args[0]);
}

}  // namespace prefix_tool
