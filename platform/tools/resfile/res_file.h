// The .res format the resource compiler writes: an empty 32-byte entry, then one entry per
// resource, each a header (sizes, type, name, flags, language) and the data, each DWORD-aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace resfile {

// A resource type or name: an ordinal, or a text (UTF-8 here, UTF-16 in the file).
struct NameOrId {
    std::uint16_t id = 0;
    std::string text;
    bool isId() const { return text.empty(); }
    friend bool operator==(const NameOrId&, const NameOrId&) = default;
};

struct Resource {
    NameOrId type;
    NameOrId name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// What is wrong with a file, and at which byte.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every resource of the file, in file order. Throws FormatError on anything malformed: a
// truncated header or data, sizes that disagree, a name with no end, a missing first entry.
std::vector<Resource> read(std::span<const std::uint8_t> bytes);

}  // namespace resfile
