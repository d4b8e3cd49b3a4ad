#include "host/registry_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(RegistryTree, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey("Software\\Harnolt"));
    // Walks the two keys already there under another spelling and adds only Plugins.
    ASSERT_TRUE(tree.createKey("SOFTWARE\\harnolt\\Plugins"));
    EXPECT_TRUE(tree.keyExists("software\\HARNOLT\\plugins"));
    EXPECT_EQ(tree.subkeyNames(""), std::vector<std::string>{"Software"});
    EXPECT_EQ(tree.subkeyNames("software"), std::vector<std::string>{"Harnolt"});

    ASSERT_TRUE(tree.setValue("Software\\Harnolt", "Path", regString("a")));
    // PATH finds the entry made for Path, so the data changes and the name does not.
    ASSERT_TRUE(tree.setValue("software\\harnolt", "PATH", regString("b")));
    EXPECT_EQ(tree.valueNames("Software\\Harnolt"), std::vector<std::string>{"Path"});
    EXPECT_EQ(tree.value("SOFTWARE\\Harnolt", "path"), regString("b"));
}

TEST(RegistryTree, NamesFoldCaseBeyondAscii) {
    // The hives are UTF-8: capitals of Latin-1 and the scripts beside it match their small letters.
    const struct {
        const char* written;
        const char* asked;
        bool same;
    } cases[] = {
        {"\xC3\x84RGER", "\xC3\xA4rger", true},            // Ärger, ärger
        {"\xC3\x89t\xC3\x89", "\xC3\xA9T\xC3\xA9", true},  // ÉtÉ, éTé
        {"\xC3\x9E", "\xC3\xBE", true},                     // Þ, þ
        {"\xC5\xB8", "\xC3\xBF", true},                     // Ÿ, ÿ
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true},  // Łódź, łÓDŹ
        {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF", true},  // ΣΟ, σο
        {"\xD0\x9F\xD0\x81", "\xD0\xBF\xD1\x91", true},  // ПЁ, пё
        {"\xC3\x97", "\xC3\xB7", false},                    // × and ÷ are no letters
        {"\xC3\x89", "e", false},                             // É is not E
    };
    for (const auto& c : cases) {
        RegistryTree tree;
        ASSERT_TRUE(tree.createKey(std::string("Software\\") + c.written));
        ASSERT_TRUE(tree.setValue(std::string("Software\\") + c.written, c.written, regDword(1)));
        // Both spellings of Software fold alike, so the result depends on the second name alone.
        EXPECT_EQ(tree.keyExists(std::string("software\\") + c.asked), c.same) << c.written << " " << c.asked;
        EXPECT_EQ(tree.value(std::string("Software\\") + c.written, c.asked).has_value(), c.same) << c.asked;
        // The first spelling stays.
        tree.createKey(std::string("Software\\") + c.asked);
        // In the rows that do not match, the call above has made a second key, so the list would
        // hold two names.
        if (c.same) {
            EXPECT_EQ(tree.subkeyNames("Software"), std::vector<std::string>{c.written});
        }
    }
}

TEST(RegistryTree, RefusesMalformedPathsAndMissingKeys) {
    RegistryTree tree;
    // The first three paths each hold an empty name, in the middle, in front and at the end; the
    // fourth has a line break.
    for (const char* path : {"a\\\\b", "\\a", "a\\", "a\nb"}) EXPECT_FALSE(tree.createKey(path)) << path;
    // Nor has a\\b left an a behind: a path is checked whole before any key is made.
    EXPECT_EQ(tree.subkeyCount(""), 0u);
    EXPECT_FALSE(tree.setValue("missing", "x", regDword(1)));
    EXPECT_FALSE(tree.value("missing", "x"));
    EXPECT_FALSE(tree.deleteValue("", "x"));
}

TEST(RegistryTree, DeletesOnlyLeafKeys) {
    RegistryTree tree;
    tree.createKey("A\\B");
    EXPECT_EQ(tree.deleteKey("a"), RegistryTree::DeleteResult::HasSubkeys);
    EXPECT_EQ(tree.deleteKey("A\\C"), RegistryTree::DeleteResult::NotFound);
    EXPECT_EQ(tree.deleteKey(""), RegistryTree::DeleteResult::NotFound);
    EXPECT_EQ(tree.deleteKey("a\\b"), RegistryTree::DeleteResult::Deleted);
    EXPECT_FALSE(tree.keyExists("A\\B"));
    // A can go now that its only subkey has.
    EXPECT_EQ(tree.deleteKey("A"), RegistryTree::DeleteResult::Deleted);
    EXPECT_EQ(tree.subkeyCount(""), 0u);
}

TEST(RegistryTree, BranchesGoAndCopyWhole) {
    RegistryTree tree;
    tree.createKey("A\\B\\C");
    tree.setValue("A\\B", "v", regDword(3));
    auto branch = tree.branch("a\\b");
    ASSERT_TRUE(branch);
    // B is the root of the copy, so its subkey C is reached without a prefix and its value under
    // the empty path.
    EXPECT_TRUE(branch->keyExists("C"));
    EXPECT_EQ(branch->value("", "v"), regDword(3));
    EXPECT_FALSE(tree.branch("A\\X"));

    EXPECT_FALSE(tree.deleteBranch(""));
    EXPECT_FALSE(tree.deleteBranch("A\\X"));
    EXPECT_TRUE(tree.deleteBranch("a\\B"));
    EXPECT_FALSE(tree.keyExists("A\\B"));
    EXPECT_TRUE(tree.keyExists("A"));
}

}  // namespace
// The text of a string value is what precedes its NUL (a value written by another program may
// hold more after it, or lack it); other types have none.
TEST(RegistryTree, AStringValuesTextEndsAtItsNul) {
    const struct {
        RegistryValue value;
        std::optional<std::string> text;
    } cases[] = {
        {regString("C:\\Windows\\harnolt.exe"), "C:\\Windows\\harnolt.exe"},
        {regString("%SystemRoot%\\x.exe", 2), "%SystemRoot%\\x.exe"},
        {RegistryValue{1, {'a', 'b', 0, 'c', 0}}, "ab"},
        {RegistryValue{1, {'a', 'b'}}, "ab"},
        {RegistryValue{1, {}}, ""},
        {regString("a", 7), std::nullopt},
        {regDword(1), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(regStringText(c.value), c.text) << c.value.type;
}

}  // namespace host
