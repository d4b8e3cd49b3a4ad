#include "host/registry_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

std::string mergeError(RegistryTree& tree, const std::string& text) {
    try {
        tree.merge(text, kRoot);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

TEST(RegistryTree, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey("Software\\Harnolt"));
    ASSERT_TRUE(tree.createKey("SOFTWARE\\harnolt\\Plugins"));
    EXPECT_TRUE(tree.keyExists("software\\HARNOLT\\plugins"));
    EXPECT_EQ(tree.subkeyNames(""), std::vector<std::string>{"Software"});
    EXPECT_EQ(tree.subkeyNames("software"), std::vector<std::string>{"Harnolt"});

    ASSERT_TRUE(tree.setValue("Software\\Harnolt", "Path", regString("a")));
    ASSERT_TRUE(tree.setValue("software\\harnolt", "PATH", regString("b")));
    EXPECT_EQ(tree.valueNames("Software\\Harnolt"), std::vector<std::string>{"Path"});
    EXPECT_EQ(tree.value("SOFTWARE\\Harnolt", "path"), regString("b"));
}

TEST(RegistryTree, RefusesMalformedPathsAndMissingKeys) {
    RegistryTree tree;
    for (const char* path : {"a\\\\b", "\\a", "a\\", "a\nb"}) EXPECT_FALSE(tree.createKey(path)) << path;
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
    EXPECT_EQ(tree.deleteKey("A"), RegistryTree::DeleteResult::Deleted);
    EXPECT_EQ(tree.subkeyCount(""), 0u);
}

TEST(RegistryTree, MergeReadsEveryValueForm) {
    RegistryTree tree;
    tree.createKey("Old\\Branch");
    tree.createKey("Keep");
    tree.setValue("Keep", "gone", regDword(1));
    tree.merge("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
               "\r\n"
               "; a comment\r\n"
               "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
               "@=\"default\"\r\n"
               "\"Quoted \\\"name\\\"\"=\"C:\\\\Program Files\\\\x.exe\"\r\n"
               "\"Count\"=dword:0000000a\r\n"
               "\"Blob\"=hex:01,02,ff\r\n"
               "\"Expand\"=hex(2):25,00\r\n"
               "\"Multi\"=hex(7):61,00,\\\r\n"
               "  62,00,00\r\n"
               "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
               "\"Empty\"=hex:\r\n"
               "[-HKEY_LOCAL_MACHINE\\old]\n"
               "[hkey_local_machine\\Keep]\n"
               "\"GONE\"=-\n",
               kRoot);
    const char* x = "Software\\X";
    EXPECT_EQ(tree.value(x, ""), regString("default"));
    EXPECT_EQ(tree.value(x, "Quoted \"name\""), regString("C:\\Program Files\\x.exe"));
    EXPECT_EQ(tree.value(x, "Count"), regDword(10));
    EXPECT_EQ(tree.value(x, "Blob"), regBinary({1, 2, 0xff}));
    EXPECT_EQ(tree.value(x, "Expand"), (RegistryValue{2, {0x25, 0}}));
    EXPECT_EQ(tree.value(x, "Multi"), (RegistryValue{7, {'a', 0, 'b', 0, 0}}));
    EXPECT_EQ(tree.value(x, "Qword"), (RegistryValue{0xb, {1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(tree.value(x, "Empty"), regBinary({}));
    EXPECT_FALSE(tree.keyExists("Old")) << "[-key] removes the whole branch";
    EXPECT_TRUE(tree.keyExists("Keep"));
    EXPECT_FALSE(tree.value("Keep", "gone"));
}

TEST(RegistryTree, MalformedTextNamesItsLineAndChangesNothing) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {"REGEDIT5\n", 1},
        {"\n" + header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"open\n", 4},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n", 3},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,zz\n", 3},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,,02\n", 3},
        {header + "\"x\"=\"before any key\"\n", 2},
        {header + "[HKEY_CURRENT_USER\\A]\n", 2},
        {header + "[HKEY_LOCAL_MACHINEX\\A]\n", 2},
        {header + "[HKEY_LOCAL_MACHINE\\A\n", 2},
        {header + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 2},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"a\\n\"\n", 3},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\n\"x\"=hex:01,\\\n", 4},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\" \"y\"\n", 3},
        {header + "[HKEY_LOCAL_MACHINE\\A]\nx=1\n", 3},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"y\" trailing\n", 3},
        {header + "[-HKEY_LOCAL_MACHINE]\n", 2},
        {header + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(zz):01\n", 3},
    };
    for (const auto& c : cases) {
        RegistryTree tree;
        tree.createKey("Existing");
        tree.setValue("Existing", "v", regDword(7));
        const RegistryTree before = tree;
        std::string error = mergeError(tree, c.text + "[HKEY_LOCAL_MACHINE\\Added]\n");
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(tree == before) << c.text;
    }
}

TEST(RegistryTree, TextFormReadsBackToAnEqualTree) {
    RegistryTree tree;
    tree.setValue("", "", regString("root default"));
    tree.createKey("Software\\Empty Key");
    tree.createKey("Software\\Harnolt\\Sub");
    const char* k = "Software\\Harnolt";
    tree.setValue(k, "", regString(""));
    tree.setValue(k, "Quotes \"and\" \\slashes\\", regString("say \"hi\" C:\\dir\\"));
    tree.setValue(k, "Lines", regString("two\r\nlines"));
    tree.setValue(k, "NoNul", RegistryValue{1, {'a', 'b'}});
    tree.setValue(k, "EmbeddedNul", RegistryValue{1, {'a', 0, 'b', 0}});
    tree.setValue(k, "Dword", regDword(0xDEADBEEF));
    tree.setValue(k, "ShortDword", RegistryValue{4, {1, 2}});
    tree.setValue(k, "Expand", regString("%WINDIR%", 2));
    tree.setValue(k, "None", RegistryValue{0, {}});
    std::vector<std::uint8_t> longData(100);
    for (std::size_t i = 0; i < longData.size(); ++i) longData[i] = std::uint8_t(i * 7);
    tree.setValue(k, "Long", regBinary(longData));
    tree.setValue("Software\\Harnolt\\Sub", "semi;colon=", regDword(0));

    RegistryTree back;
    back.merge(tree.toRegText(kRoot), kRoot);
    EXPECT_TRUE(back == tree) << tree.toRegText(kRoot);
    EXPECT_EQ(back.toRegText(kRoot), tree.toRegText(kRoot));

    back.setValue(k, "Dword", regDword(0xDEADBEEE));
    EXPECT_FALSE(back == tree);
}

// UTF-16LE with its byte-order mark, as regedit exports.
std::string utf16(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegistryTree, ReadsRealExportForms) {
    // The same tree in each form a person's file may come in.
    RegistryTree expected;
    const char* k = "Software\\Harnolt";
    expected.createKey(k);
    expected.setValue(k, "", regString("C:\\Windows\\harnolt.exe"));
    expected.setValue(k, "Expand", regString("%WINDIR%", 2));
    expected.setValue(k, "Multi", RegistryValue{7, {'a', 0, 'b', 0, 0}});
    expected.setValue(k, "None", RegistryValue{0, {}});
    expected.setValue(k, "Qword", RegistryValue{0xb, {1, 2, 3, 4, 5, 6, 7, 8}});
    expected.setValue(k, "Count", regDword(0x10));

    const std::string wideBody =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "; exported\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harnolt]\r\n"
        "@=\"C:\\\\Windows\\\\harnolt.exe\"\r\n"
        "\"Expand\"=hex(2):25,00,57,00,49,00,4e,00,44,00,49,00,52,00,25,00,\\\r\n"
        "  00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"None\"=hex(0):\r\n"
        "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"Count\"=dword:00000010\r\n";
    const std::string narrowBody =
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harnolt]\n"
        "@=\"C:\\\\Windows\\\\harnolt.exe\"\n"
        "\"Expand\"=hex(2):25,57,49,4e,44,49,52,25,00\n"
        "\"Multi\"=hex(7):61,00,\\\n"
        "    62,00,00\n"
        "\"None\"=hex(0):\n"
        "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"
        "\"Count\"=dword:00000010\n";
    for (const std::string& file : {utf16(wideBody), narrowBody, "\xEF\xBB\xBF" + narrowBody}) {
        RegistryTree tree;
        tree.merge(file, kRoot);
        EXPECT_TRUE(tree == expected) << tree.toRegText(kRoot);
    }
}

TEST(RegistryTree, WritesOneStableForm) {
    RegistryTree tree;
    tree.createKey("b");
    tree.createKey("C");
    tree.createKey("a");
    tree.setValue("a", "zeta", regDword(1));
    tree.setValue("a", "Alpha", regString("x"));
    tree.setValue("a", "ZETA", regDword(2));  // keeps its place and spelling
    const std::string text = tree.toRegText(kRoot);
    EXPECT_EQ(text,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\a]\n\"zeta\"=dword:00000002\n\"Alpha\"=\"x\"\n\n"
              "[HKEY_LOCAL_MACHINE\\b]\n\n"
              "[HKEY_LOCAL_MACHINE\\C]\n");
    RegistryTree back;
    back.merge(text, kRoot);
    EXPECT_EQ(back.toRegText(kRoot), text);
    EXPECT_EQ(back.valueNames("a"), (std::vector<std::string>{"zeta", "Alpha"}));
}

TEST(RegistryTree, HoldsTheRegistryLimitsOnEveryPathIn) {
    const std::string name255(255, 'k');
    std::string deep512 = "k";
    for (int i = 1; i < 512; ++i) deep512 += "\\k";
    const struct {
        std::string keyPath;
        std::string valueName;
        bool fits;
    } cases[] = {
        {name255, "v", true},
        {name255 + "k", "v", false},
        {deep512, "v", true},
        {deep512 + "\\k", "v", false},
        {"k", std::string(16383, 'v'), true},
        {"k", std::string(16384, 'v'), false},
    };
    for (const auto& c : cases) {
        RegistryTree byCall;
        const bool created = byCall.createKey(c.keyPath) && byCall.setValue(c.keyPath, c.valueName, regDword(1));
        EXPECT_EQ(created, c.fits) << c.keyPath.size() << " " << c.valueName.size();

        RegistryTree byText;
        const std::string text = "REGEDIT4\n[" + std::string(kRoot) + "\\" + c.keyPath + "]\n\"" + c.valueName +
                                 "\"=dword:1\n";
        const std::string error = mergeError(byText, text);
        if (c.fits) {
            EXPECT_EQ(error, "no error");
            EXPECT_TRUE(byText == byCall);
        } else {
            EXPECT_TRUE(error.starts_with("line 2: ") || error.starts_with("line 3: ")) << error;
            EXPECT_TRUE(error.find("longer") != std::string::npos || error.find("deeper") != std::string::npos)
                << error;
        }
    }
}

TEST(RegistryTree, SurvivesHugelyDeepPaths) {
    // 100,000 nested names: one call or a 200 KB line. Refused, and nothing overflows.
    std::string path = "a";
    for (int i = 1; i < 100000; ++i) path += "\\a";
    RegistryTree tree;
    EXPECT_FALSE(tree.createKey(path));
    EXPECT_FALSE(tree.keyExists(path));
    EXPECT_NE(mergeError(tree, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + path + "]\n"), "no error");

    // The deepest allowed tree copies, compares, writes and goes without trouble.
    std::string deepest = "a";
    for (std::size_t i = 1; i < kMaxKeyDepth; ++i) deepest += "\\a";
    ASSERT_TRUE(tree.createKey(deepest));
    RegistryTree copy = tree;
    EXPECT_TRUE(copy == tree);
    RegistryTree back;
    back.merge(copy.toRegText(kRoot), kRoot);
    EXPECT_TRUE(back == tree);
}

TEST(RegistryTree, BranchesGoAndCopyWhole) {
    RegistryTree tree;
    tree.createKey("A\\B\\C");
    tree.setValue("A\\B", "v", regDword(3));
    auto branch = tree.branch("a\\b");
    ASSERT_TRUE(branch);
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
}  // namespace host
