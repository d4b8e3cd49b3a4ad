/*
 * Checks the .res reader, the source generator and the built command against files assembled in
 * memory. Small writers append little-endian fields to a byte vector; they build single entries,
 * which are joined behind the empty leading entry to form a file. The tests read such files back,
 * damage or cut them at known offsets and compare the error text, and look for exact fragments in
 * generated source. The offsets follow from the layout the writers produce, so a change there
 * shifts them.
 */
#include "res_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// A type or name to write: an ordinal, or a text.
struct Name {
    // A literal 0 selects this constructor, because int is an exact match while the pointer would
    // need a conversion.
    Name(int ordinal) : id(std::uint16_t(ordinal)) {}
    Name(const char16_t* t) : text(t) {}
    std::uint16_t id = 0;
    std::u16string text;
};

void putName(Bytes& b, const Name& name) {
    // An empty text marks an ordinal, so the text form cannot be used to write an empty name; the
    // malformed case below patches the bytes instead.
    if (name.text.empty()) {
        put16(b, 0xFFFF);
        put16(b, name.id);
        return;
    }
    for (char16_t c : name.text) put16(b, c);
    put16(b, 0);
}

// One entry as the resource compiler writes it: header, data, padding to a DWORD.
Bytes entry(const Name& type, const Name& name, const Bytes& data,
            std::uint16_t language = 0x0409) {
    Bytes names;
    putName(names, type);
    putName(names, name);
    while (names.size() % 4) names.push_back(0);
    Bytes b;
    put32(b, std::uint32_t(data.size()));
    // 8 bytes for the two sizes, the padded names, then 16 for the fixed fields after them. An
    // ordinal type with the name AB takes 4 + 6 = 10 bytes, padded to 12, so the header is 36.
    put32(b, std::uint32_t(8 + names.size() + 16));
    b.insert(b.end(), names.begin(), names.end());
    put32(b, 0);       // DataVersion
    put16(b, 0x1030);  // MemoryFlags
    put16(b, language);
    put32(b, 0);  // Version
    put32(b, 0);  // Characteristics
    b.insert(b.end(), data.begin(), data.end());
    while (b.size() % 4) b.push_back(0);
    return b;
}

Bytes resFile(std::initializer_list<Bytes> entries) {
    // Two ordinals of 4 bytes each make this entry 8 + 8 + 16 = 32 bytes long.
    Bytes b = entry(0, 0, {}, 0);
    for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
    return b;
}

// What read() says about bytes it must refuse.
std::string refusal(const Bytes& bytes) {
    try {
        resfile::read(bytes);
    } catch (const resfile::FormatError& error) {
        return error.what();
    }
    // No expected message contains this text, so a file that is wrongly accepted fails its case
    // and shows why.
    return "(read without complaint)";
}

TEST(ResFile, ReadsOrdinalAndTextNamesAndDataAcrossPadding) {
    // Odd-sized data and names of each parity, so every entry but the first needs padding
    // somewhere; a reader that skips it reads the next header from the wrong place.
    const Bytes file = resFile({
        entry(10, u"AB", {1, 2, 3, 4, 5}),
        entry(u"MYTYPE", 7, {6}, 0x0407),
        entry(3, u"GR\u00DC\u00DFE", {}, 0),
        entry(16, 1, {7, 8, 9, 10}),
    });
    const auto r = resfile::read(file);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].type, (resfile::NameOrId{10, ""}));
    EXPECT_EQ(r[0].name, (resfile::NameOrId{0, "AB"}));
    EXPECT_EQ(r[0].language, 0x0409);
    EXPECT_EQ(r[0].data, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(r[1].type, (resfile::NameOrId{0, "MYTYPE"}));
    EXPECT_EQ(r[1].name, (resfile::NameOrId{7, ""}));
    EXPECT_EQ(r[1].language, 0x0407);
    EXPECT_EQ(r[1].data, (Bytes{6}));
    // The literal is split because a hex escape takes in every hex digit that follows, and E is
    // one.
    EXPECT_EQ(r[2].name.text, "GR\xC3\x9C\xC3\x9F" "E");
    EXPECT_TRUE(r[2].data.empty());
    EXPECT_EQ(r[3].type.id, 16);
    EXPECT_EQ(r[3].data, (Bytes{7, 8, 9, 10}));
}

TEST(ResFile, AFileOfOnlyTheEmptyEntryHasNoResources) {
    EXPECT_TRUE(resfile::read(resFile({})).empty());
}

TEST(ResFile, MalformedFilesAreRefusedWithWhatIsWrong) {
    // After the 32-byte empty entry come a 40-byte header (names of 4 + 10 bytes, padded to 16), 3
    // data bytes and 1 of padding: 76 bytes in all.
    const Bytes good = resFile({entry(10, u"NAME", {1, 2, 3})});
    const std::size_t second = 32;  // where the first real entry starts
    // Overwrites bytes in a copy, so the length stays the same. Counted from the second entry's
    // start, DataSize is at 0, HeaderSize at 4, the type at 8 and the name at 12.
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* said;
    } cases[] = {
        {"empty", {}, "at byte 0: truncated DataSize"},
        {"cut in the first header", Bytes(good.begin(), good.begin() + 18), "at byte 16: truncated DataVersion"},
        {"cut in a name", Bytes(good.begin(), good.begin() + second + 14), "at byte 46: truncated name"},
        {"cut in the data", Bytes(good.begin(), good.end() - 2), "DataSize 3 runs past the end"},
        {"no empty entry first", with(0, {1}), "does not start with the empty entry"},
        {"first entry has a name", with(10, {5}), "does not start with the empty entry"},
        {"HeaderSize too small", with(second + 4, {0x20}), "at byte 32: HeaderSize is 32 but the header takes 40 bytes"},
        {"HeaderSize too large", with(second + 4, {0x40}), "HeaderSize is 64"},
        {"DataSize beyond the file", with(second, {0xFF, 0xFF, 0xFF, 0xFF}), "DataSize 4294967295 runs past"},
        {"empty text name", with(second + 12, {0, 0}), "at byte 44: empty name"},
        {"unpaired surrogate", with(second + 12, {0x00, 0xD8}), "unpaired surrogate"},
    };
    // In the cut name, the text starts at byte 44 and one unit is read before the next is missed
    // at 46. The surrogate case puts 0xD800 over the N, and the A after it cannot complete a pair.
    for (const Case& c : cases)
        EXPECT_NE(refusal(c.bytes).find(c.said), std::string::npos) << c.what << ": " << refusal(c.bytes);
}

TEST(ResFile, EveryCutOfAGoodFileReadsWholeEntriesOrIsRefused) {
    const Bytes good = resFile({entry(10, u"AB", {1, 2, 3, 4, 5}), entry(u"X", 2, {6, 7})});
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        Bytes part(good.begin(), good.begin() + std::ptrdiff_t(cut));
        try {
            auto r = resfile::read(part);
            // Only a cut after an entry's data reads (the padding after it serves no next
            // entry), and then finds the entries before the cut.
            const std::size_t firstEnd = 32 + 36 + 5, secondEnd = 76 + 32 + 2;
            // The first entry's data ends at 73 and the second entry starts at 76, so cuts at 73
            // to 76 leave one entry. Cuts at 110 and 111 lose only final padding and leave both.
            const bool afterFirst = cut >= firstEnd && cut < firstEnd + 4;
            EXPECT_TRUE(cut == 32 || afterFirst || cut >= secondEnd) << "cut at " << cut << " read";
            EXPECT_EQ(r.size(), cut == 32 ? 0u : afterFirst ? 1u : 2u) << "cut at " << cut;
        } catch (const resfile::FormatError&) {
        }
    }
}

TEST(ResFileSource, NamesBecomeSafeLiteralsAndEmptyDataNoArray) {
    std::vector<resfile::Resource> resources(2);
    resources[0].type = {10, ""};
    resources[0].name = {0, "A\"B\\C*/D\xC3\x9C"};
    resources[0].data = {0xAB, 0x01};
    resources[1].type = {0, "MINE"};
    resources[1].name = {3, ""};
    resources[1].language = 0x0407;
    std::string source = resfile::generateSource(resources, "someResources", "x.rc");
    EXPECT_NE(source.find("const std::uint8_t resource0[] = {\n    0xAB, 0x01,\n};"), std::string::npos) << source;
    // In octal the quote is 042, the backslash 134, the asterisk 052 and the slash 057; the two
    // UTF-8 bytes at the end are 303 and 234.
    EXPECT_NE(source.find("{{10, nullptr}, {0, \"A\\042B\\134C\\052\\057D\\303\\234\"}, 0x0000, resource0, sizeof resource0}"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("{{0, \"MINE\"}, {3, nullptr}, 0x0407, nullptr, 0}"), std::string::npos) << source;
    // Arrays are numbered by the resource's index, and the resource at index 1 has no data, so its
    // array name must not appear.
    EXPECT_EQ(source.find("resource1"), std::string::npos) << source;
    EXPECT_NE(source.find("const win32::ResourceModule& someResources() {"), std::string::npos) << source;
}

// The program the build runs: a malformed file fails it with the file's name and writes nothing.
TEST(ResFileCommand, AMalformedFileIsReportedByNameAndNothingIsWritten) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "resfile_command";
    // An out.cpp left by an earlier run would make the final check fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Bytes bad = resFile({entry(10, 1, {1, 2, 3})});
    // Drops the padding byte and two of the three data bytes. The header stays whole, so it is the
    // DataSize check that refuses the entry at byte 32.
    bad.resize(bad.size() - 3);
    std::ofstream(dir / "bad.res", std::ios::binary).write(reinterpret_cast<const char*>(bad.data()),
                                                           std::streamsize(bad.size()));
    const std::string command = std::string(HARNOLT_RESFILE) + " '" + (dir / "bad.res").string() + "' '" +
                                (dir / "out.cpp").string() + "' 2> '" + (dir / "said.txt").string() + "'";
    const int status = std::system(command.c_str());
    // The command exits with 1 for a bad file and 2 for wrong usage, so this also shows that the
    // arguments were accepted.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::stringstream said;
    said << std::ifstream(dir / "said.txt").rdbuf();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(said.str().rfind((dir / "bad.res").string() + ": error: at byte 32: DataSize 3 runs past", 0), 0u)
        << said.str();
    EXPECT_FALSE(fs::exists(dir / "out.cpp"));
}

}  // namespace
