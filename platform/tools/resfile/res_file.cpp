/*
 * Parses a whole .res image held in memory into a list of resources, or throws FormatError at the
 * first inconsistency. The outer loop hands an entry's start offset to a per-entry parser, whose
 * cursor walks the header fields in file order and checks the remaining length before each read.
 * Offsets count from the start of the file, so messages can name the byte. The end of one entry's
 * data, rounded up to a DWORD, is where the next entry starts.
 */
#include "res_file.h"

#include "host/text.h"

namespace resfile {
namespace {

std::string at(std::size_t offset, const std::string& what) {
    return "at byte " + std::to_string(offset) + ": " + what;
}

// Reads little-endian fields from one span, reporting where it ran out.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::size_t offset) : bytes_(bytes), offset_(offset) {}

    std::size_t offset() const { return offset_; }

    std::uint16_t word(const char* field) {
        need(2, field);
        std::uint16_t v = std::uint16_t(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return v;
    }

    std::uint32_t dword(const char* field) {
        need(4, field);
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | bytes_[offset_ + k];
        offset_ += 4;
        return v;
    }

    // 0xFFFF and an ordinal, or UTF-16 text ending in a zero unit.
    NameOrId nameOrId(const char* field) {
        NameOrId n;
        std::uint16_t first = word(field);
        if (first == 0xFFFF) {
            n.id = word(field);
            return n;
        }
        // An empty text could not be told from an ordinal, since isId() tests for exactly that.
        // The offset steps back 2 to the unit just read.
        if (first == 0) throw FormatError(at(offset_ - 2, std::string("empty ") + field));
        std::u16string units;
        for (std::uint16_t unit = first; unit != 0; unit = word(field)) units += char16_t(unit);
        if (host::hasLoneSurrogate(units)) throw FormatError(at(offset_, "a name holds an unpaired surrogate"));
        n.text = host::utf8FromUtf16(units);
        return n;
    }

    // Rounds up to a multiple of 4: 46 becomes 48, 48 stays. This may step past the end of the
    // bytes, which need() catches at the next read.
    void alignToDword() { offset_ = (offset_ + 3) & ~std::size_t(3); }

private:
    void need(std::size_t count, const char* field) const {
        // The first test keeps the unsigned subtraction from wrapping when alignment has moved the
        // offset past the end.
        if (bytes_.size() < offset_ || bytes_.size() - offset_ < count)
            throw FormatError(at(offset_, std::string("truncated ") + field));
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_;
};

struct Entry {
    Resource resource;
    std::size_t end = 0;  // offset after the data, before alignment
};

Entry readEntry(std::span<const std::uint8_t> bytes, std::size_t start) {
    Cursor c(bytes, start);
    const std::uint32_t dataSize = c.dword("DataSize");
    const std::uint32_t headerSize = c.dword("HeaderSize");
    Entry e;
    e.resource.type = c.nameOrId("type");
    e.resource.name = c.nameOrId("name");
    c.alignToDword();
    c.dword("DataVersion");
    c.word("MemoryFlags");
    e.resource.language = c.word("LanguageId");
    c.dword("Version");
    c.dword("Characteristics");
    if (c.offset() - start != headerSize)
        throw FormatError(at(start, "HeaderSize is " + std::to_string(headerSize) + " but the header takes " +
                                        std::to_string(c.offset() - start) + " bytes"));
    const std::size_t dataStart = c.offset();
    // The header was read in full, so dataStart is at most bytes.size() and the subtraction cannot
    // wrap, whatever dataSize claims.
    if (bytes.size() - dataStart < dataSize)
        throw FormatError(at(start, "DataSize " + std::to_string(dataSize) + " runs past the end of the file"));
    e.resource.data.assign(bytes.begin() + std::ptrdiff_t(dataStart),
                           bytes.begin() + std::ptrdiff_t(dataStart + dataSize));
    e.end = dataStart + dataSize;
    return e;
}

}  // namespace

std::vector<Resource> read(std::span<const std::uint8_t> bytes) {
    // The first entry is empty: no data, type and name 0, the mark of a 32-bit .res file.
    Entry first = readEntry(bytes, 0);
    const NameOrId zero{0, ""};
    if (!first.resource.data.empty() || first.resource.type != zero || first.resource.name != zero)
        throw FormatError(at(0, "the file does not start with the empty entry of a 32-bit .res file"));

    std::vector<Resource> resources;
    std::size_t offset = first.end;
    while (offset < bytes.size()) {
        // The padding after the last entry's data serves no next entry: it may be cut.
        offset = (offset + 3) & ~std::size_t(3);
        if (offset >= bytes.size()) break;
        // An entry takes up at least its header, so the offset grows on each pass and the loop
        // ends.
        Entry e = readEntry(bytes, offset);
        resources.push_back(std::move(e.resource));
        offset = e.end;
    }
    return resources;
}

}  // namespace resfile
