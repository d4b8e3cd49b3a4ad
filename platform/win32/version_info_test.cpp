/*
 * Parses the version resource of a shared sample and of small hand-built byte buffers, and checks
 * both the values read and the reasons given for a refusal. The first three tests take their bytes
 * from the ResourceSession fixture through bytesOf; the nesting test needs no session, as it
 * builds its own tree with versionNode and nestedVersionInfo. Each parse takes a string for the
 * reason, which the tests print or compare when the parse fails.
 */
#include "win32/version_info.h"

#include <gtest/gtest.h>

#include "testdata/resource_session.h"

namespace {

using VersionInfos = resource_tests::ResourceSession;

TEST_F(VersionInfos, TheSampleReadsBackWithItsFixedPartAndStrings) {
    std::string why;
    auto info = win32::parseVersionInfo(bytesOf(MAKEINTRESOURCEA(1), RT_VERSION), &why);
    ASSERT_TRUE(info) << why;
    const auto& f = info->fixed;
    EXPECT_EQ(f.signature, 0xFEEF04BDu);
    EXPECT_EQ(f.structVersion, 0x00010000u);
    // Each field packs two 16-bit numbers: 0x00010002 is 1 and 2, and 0x00030004 below is 3 and 4,
    // which together agree with the FileVersion string 1.2.3.4.
    EXPECT_EQ(f.fileVersionMS, 0x00010002u);
    EXPECT_EQ(f.fileVersionLS, 0x00030004u);
    EXPECT_EQ(f.productVersionMS, 0x00010002u);
    EXPECT_EQ(f.productVersionLS, 0u);
    EXPECT_EQ(f.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.fileFlags, 0u);
    EXPECT_EQ(f.fileOS, 0x40004u);
    EXPECT_EQ(f.fileType, 1u);
    EXPECT_EQ(f.fileSubtype, 0u);

    ASSERT_EQ(info->stringTables.size(), 1u);
    // The key is two hex words, language 0409 and code page 04B0. 0x04B0 is 1200, so it names the
    // same pair as the translation checked at the end.
    EXPECT_EQ(info->stringTables[0].language, "040904B0");
    using Strings = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(info->stringTables[0].strings, (Strings{{"CompanyName", "Harnolt"},
                                                      {"FileVersion", "1.2.3.4"},
                                                      {"Comments", "Odd"},
                                                      {"LegalCopyright", "© Grüße"}}));
    EXPECT_EQ(info->string("FileVersion"), "1.2.3.4");
    EXPECT_EQ(info->string("ProductName"), std::nullopt);
    using Translations = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    EXPECT_EQ(info->translations, (Translations{{0x409, 1200}}));
}

TEST_F(VersionInfos, NodeLengthsAndValueLengthsAreAsStored) {
    auto bytes = bytesOf(MAKEINTRESOURCEA(1), RT_VERSION);
    // Reads a little-endian word. The operands widen to int before the shift, so the high byte is
    // not lost.
    auto word = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(std::size_t(word(0)), bytes.size()) << "the root's length covers the whole resource";
    EXPECT_EQ(word(2), 52) << "VS_FIXEDFILEINFO";
    EXPECT_EQ(word(4), 0) << "the root holds binary data";
    // "VS_VERSION_INFO" and its terminator end at 6 + 32 = 38, padded to 40: the fixed part.
    EXPECT_EQ(bytes[40] | bytes[41] << 8 | bytes[42] << 16 | std::uint32_t(bytes[43]) << 24, 0xFEEF04BDu);
}

TEST_F(VersionInfos, ACutResourceIsRefused) {
    auto bytes = bytesOf(MAKEINTRESOURCEA(1), RT_VERSION);
    std::string why;
    // Two bytes short, the root's stored length runs past the end of the data.
    EXPECT_FALSE(win32::parseVersionInfo(bytes.first(bytes.size() - 2), &why));
    EXPECT_EQ(why, "a version node's length is wrong");
    EXPECT_FALSE(win32::parseVersionInfo(bytesOf("FORMTEXT", RT_RCDATA), &why));
}

// A version node: length, value length, type 0 (binary), key, value and children on DWORD
// boundaries.
std::vector<std::uint8_t> versionNode(const std::string& key, std::vector<std::uint8_t> value,
                                      const std::vector<std::uint8_t>& children = {}) {
    // Room for the three header words. Both lengths are filled in at the end, once they are known.
    std::vector<std::uint8_t> b(6, 0);
    for (char c : key) b.insert(b.end(), {std::uint8_t(c), 0});
    b.insert(b.end(), {0, 0});
    // Rounds up to a multiple of 4: key "X" gives 6 + 2 + 2 = 10 bytes, padded to 12.
    b.resize((b.size() + 3) & ~std::size_t(3));
    b.insert(b.end(), value.begin(), value.end());
    b.resize((b.size() + 3) & ~std::size_t(3));
    b.insert(b.end(), children.begin(), children.end());
    // The node's length counts its padding and children, while the value length counts the value's
    // bytes alone.
    b[0] = std::uint8_t(b.size()), b[1] = std::uint8_t(b.size() >> 8);
    b[2] = std::uint8_t(value.size()), b[3] = std::uint8_t(value.size() >> 8);
    return b;
}

// The root with its fixed part, over `levels` nested nodes of no meaning.
std::vector<std::uint8_t> nestedVersionInfo(int levels) {
    std::vector<std::uint8_t> inner;
    // Builds from the innermost node outwards, each pass wrapping the last result as children.
    for (int k = 0; k < levels; ++k) inner = versionNode("X", {}, inner);
    std::vector<std::uint8_t> fixed(52, 0);
    fixed[0] = 0xBD, fixed[1] = 0x04, fixed[2] = 0xEF, fixed[3] = 0xFE;
    return versionNode("VS_VERSION_INFO", fixed, inner);
}

TEST(VersionInfoNesting, NodesDeeperThanTheBoundAreRefusedByName) {
    std::string why;
    // The root is a level too, so this tree is exactly kMaxVersionNesting deep and the next is one
    // deeper.
    EXPECT_TRUE(win32::parseVersionInfo(nestedVersionInfo(win32::kMaxVersionNesting - 1), &why)) << why;
    EXPECT_FALSE(win32::parseVersionInfo(nestedVersionInfo(win32::kMaxVersionNesting), &why));
    EXPECT_EQ(why, "version nodes nested deeper than 8");
}

}  // namespace
