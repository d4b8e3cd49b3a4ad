#include "host/reg_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

// RegTextError is caught through its base class, and its what() starts with "line N: ". Callers
// compare against "no error", so that text must never become a possible parser message.
std::string mergeError(RegistryTree& tree, const std::string& text) {
    try {
        mergeRegText(tree, text, kRoot);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

TEST(RegText, MergeReadsEveryValueForm) {
    RegistryTree tree;
    // These two keys exist beforehand so that the deletions in the text have something to act on.
    // The text spells them "old" and "GONE", which also checks that names match without regard to
    // case.
    tree.createKey("Old\\Branch");
    tree.createKey("Keep");
    tree.setValue("Keep", "gone", regDword(1));
    // Line ends are mixed on purpose, \r\n first and plain \n later, because the parser splits at
    // \n and trims the rest. The byte-order mark has to go before parsing, or the first line would
    // not equal the header.
    mergeRegText(tree, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
               "\r\n"
               "; a comment\r\n"
               "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
               "@=\"default\"\r\n"
               "\"Quoted \\\"name\\\"\"=\"C:\\\\Program Files\\\\x.exe\"\r\n"
               "\"Count\"=dword:0000000a\r\n"
               "\"Blob\"=hex:01,02,ff\r\n"
               "\"Expand\"=hex(2):25,00,00,00\r\n"  // UTF-16, as the header says
               "\"Multi\"=hex(7):61,00,\\\r\n"  // an odd length: the bytes as they are
               "  62,00,00\r\n"
               "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
               "\"Empty\"=hex:\r\n"
               "[-HKEY_LOCAL_MACHINE\\old]\n"
               "[hkey_local_machine\\Keep]\n"
               "\"GONE\"=-\n",
               kRoot);
    const char* x = "Software\\X";
    // A quoted value gains a closing NUL while it is parsed, so its data equals that of regString,
    // not the bare letters.
    EXPECT_EQ(tree.value(x, ""), regString("default"));
    EXPECT_EQ(tree.value(x, "Quoted \"name\""), regString("C:\\Program Files\\x.exe"));
    EXPECT_EQ(tree.value(x, "Count"), regDword(10));
    EXPECT_EQ(tree.value(x, "Blob"), regBinary({1, 2, 0xff}));
    // The four bytes 25,00,00,00 are two UTF-16 units, "%" and NUL, which become the two 8-bit
    // bytes 25 and 00.
    EXPECT_EQ(tree.value(x, "Expand"), (RegistryValue{2, {0x25, 0}}));
    EXPECT_EQ(tree.value(x, "Multi"), (RegistryValue{7, {'a', 0, 'b', 0, 0}}));
    EXPECT_EQ(tree.value(x, "Qword"), (RegistryValue{0xb, {1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(tree.value(x, "Empty"), regBinary({}));
    EXPECT_FALSE(tree.keyExists("Old")) << "[-key] removes the whole branch";
    EXPECT_TRUE(tree.keyExists("Keep"));
    EXPECT_FALSE(tree.value("Keep", "gone"));
}

TEST(RegText, MalformedTextNamesItsLineAndChangesNothing) {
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
        // The valid key line at the end would add a key if the parser skipped a bad line and
        // carried on, and the comparison with the earlier tree would then fail.
        std::string error = mergeError(tree, c.text + "[HKEY_LOCAL_MACHINE\\Added]\n");
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(tree == before) << c.text;
    }
}

TEST(RegText, TextFormReadsBackToAnEqualTree) {
    RegistryTree tree;
    // A value on the root makes the writer give the root its own key line even without
    // includeRoot; otherwise this value would have no key to stand under.
    tree.setValue("", "", regString("root default"));
    tree.createKey("Software\\Empty Key");
    tree.createKey("Software\\Harnolt\\Sub");
    const char* k = "Software\\Harnolt";
    tree.setValue(k, "", regString(""));
    tree.setValue(k, "Quotes \"and\" \\slashes\\", regString("say \"hi\" C:\\dir\\"));
    // This value and the next two cannot be written in quotes: a line break, a missing final NUL
    // and a NUL in the middle each force the hex(1) form.
    tree.setValue(k, "Lines", regString("two\r\nlines"));
    tree.setValue(k, "NoNul", RegistryValue{1, {'a', 'b'}});
    tree.setValue(k, "EmbeddedNul", RegistryValue{1, {'a', 0, 'b', 0}});
    tree.setValue(k, "Dword", regDword(0xDEADBEEF));
    // Only four bytes of type 4 can be written as dword:, so these two go out as hex(4):01,02 and
    // keep their length.
    tree.setValue(k, "ShortDword", RegistryValue{4, {1, 2}});
    tree.setValue(k, "Expand", regString("%WINDIR%", 2));
    tree.setValue(k, "None", RegistryValue{0, {}});
    // A hundred bytes exceed the 24 written per line, so the list wraps before bytes 24, 48, 72
    // and 96 and the reader must join five lines.
    std::vector<std::uint8_t> longData(100);
    for (std::size_t i = 0; i < longData.size(); ++i) longData[i] = std::uint8_t(i * 7);
    tree.setValue(k, "Long", regBinary(longData));
    // A semicolon starts a comment only as the first character of a line, and an equals sign
    // inside the quotes belongs to the name.
    tree.setValue("Software\\Harnolt\\Sub", "semi;colon=", regDword(0));

    RegistryTree back;
    mergeRegText(back, toRegText(tree, kRoot), kRoot);
    EXPECT_TRUE(back == tree) << toRegText(tree, kRoot);
    EXPECT_EQ(toRegText(back, kRoot), toRegText(tree, kRoot));

    // A change of one bit must make the trees differ, which shows that the equality used above
    // does look at value data.
    back.setValue(k, "Dword", regDword(0xDEADBEEE));
    EXPECT_FALSE(back == tree);
}

// UTF-16LE with its byte-order mark, as regedit exports.

std::string utf16(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    // The zero high byte is right for ASCII only: "W" becomes 57 00. Other characters would need a
    // real conversion.
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegText, ReadsRealExportForms) {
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
    // Under REGEDIT4 the same values are 8-bit in hex: "%" is 25 here and 25,00 above. The Multi
    // list is five bytes here and ten there, and both must give the same five. Qword is not a text
    // type, so its bytes are identical in both.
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
    // A "Version 5.00" file holds UTF-16 in hex(2) and hex(7), whether the file itself is UTF-16 or not.
    for (const std::string& file : {utf16(wideBody), wideBody, narrowBody, "\xEF\xBB\xBF" + narrowBody}) {
        RegistryTree tree;
        mergeRegText(tree, file, kRoot);
        EXPECT_TRUE(tree == expected) << toRegText(tree, kRoot);
    }
}

TEST(RegText, WritesOneStableForm) {
    RegistryTree tree;
    tree.createKey("b");
    tree.createKey("C");
    tree.createKey("a");
    tree.setValue("a", "zeta", regDword(1));
    tree.setValue("a", "Alpha", regString("x"));
    tree.setValue("a", "ZETA", regDword(2));  // keeps its place and spelling
    const std::string text = toRegText(tree, kRoot);
    // Sorting by raw bytes would put "C" before "a" and "b". Values are not sorted, so "zeta"
    // stays ahead of "Alpha", and the root has no line because it holds no values.
    EXPECT_EQ(text,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\a]\n\"zeta\"=dword:00000002\n\"Alpha\"=\"x\"\n\n"
              "[HKEY_LOCAL_MACHINE\\b]\n\n"
              "[HKEY_LOCAL_MACHINE\\C]\n");
    RegistryTree back;
    mergeRegText(back, text, kRoot);
    EXPECT_EQ(toRegText(back, kRoot), text);
    EXPECT_EQ(back.valueNames("a"), (std::vector<std::string>{"zeta", "Alpha"}));
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(RegText, WritesTheTextTypesHexAsUtf16AsItsHeaderPromises) {
    RegistryTree tree;
    tree.createKey("k");
    tree.setValue("k", "Expand", regString("%A%", 2));
    tree.setValue("k", "Multi", RegistryValue{7, {'a', 0, 0xC3, 0xA9, 0, 0}});  // "a", "é"
    tree.setValue("k", "NoNul", RegistryValue{1, {'a'}});
    tree.setValue("k", "NotUtf8", RegistryValue{2, {0xFF, 'a', 0xC3, 0}});
    const std::string text = toRegText(tree, kRoot);
    // "é" is two bytes in the tree but one unit, e9,00, in the file. In NotUtf8 the stray byte FF
    // is written as U+DCFF, so ff,dc, and C3 without a following byte as c3,dc; reading turns both
    // back into the single bytes.
    EXPECT_EQ(text, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\k]\n"
                    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
                    "\"Multi\"=hex(7):61,00,00,00,e9,00,00,00,00,00\n"
                    "\"NoNul\"=hex(1):61,00\n"
                    "\"NotUtf8\"=hex(2):ff,dc,61,00,c3,dc,00,00\n");
    RegistryTree back;
    mergeRegText(back, text, kRoot);
    EXPECT_TRUE(back == tree) << toRegText(back, kRoot);
}

TEST(RegText, HoldsTheRegistryLimitsOnEveryPathIn) {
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
        // Characters as Windows counts them, in UTF-16 code units: "é" is one, not two bytes.
        {repeated("\xC3\xA9", 255), "v", true},
        {repeated("\xC3\xA9", 256), "v", false},
        {repeated("\xF0\x9F\x98\x80", 127) + "k", "v", true},  // a pair of surrogates each
        {repeated("\xF0\x9F\x98\x80", 128), "v", false},
        {"k", repeated("\xE2\x82\xAC", 16383), true},
        {"k", repeated("\xE2\x82\xAC", 16384), false},
        // Bytes that start no character are one unit each, as their conversion makes them: a
        // REGEDIT4 file in Latin-1 (©, °, ½ are continuation bytes in UTF-8), stray bytes after a name.
        {repeated("\xA9\xB0\xBD", 85), "\xA9", true},
        {repeated("\xA9\xB0\xBD", 85) + "k", "v", false},
        {name255 + std::string(100000, '\x80'), "v", false},
        {"k", repeated("\xB0", 16383), true},
        {"k", repeated("\xB0", 16384), false},
        {repeated("\xF0", 255), "v", true},  // leads of no character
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

TEST(RegText, SurvivesHugelyDeepPaths) {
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
    mergeRegText(back, toRegText(copy, kRoot), kRoot);
    EXPECT_TRUE(back == tree);
}

// The peak resident memory of this process while `work` runs, above what it held before; nothing

// when the kernel cannot reset the peak.

std::optional<long> peakGrowthKb(const std::function<void()>& work) {
    // Pass the field with its colon. stol skips the blanks before the number and stops at the
    // unit; -1 means the field was not found.
    auto statusKb = [](const char* field) {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field)));
        return -1L;
    };
    // The temporary stream closes at the end of this condition, so the reset has reached the
    // kernel before the baseline is read.
    if (!(std::ofstream("/proc/self/clear_refs") << "5\n")) return std::nullopt;  // resets VmHWM
    const long before = statusKb("VmRSS:");
    work();
    const long peak = statusKb("VmHWM:");
    if (before < 0 || peak < 0) return std::nullopt;
    return peak - before;
}

TEST(RegText, MemoryForTextIsInProportionToTheText) {
    // 2,000 values under a key 512 deep with names of 255 letters: 280 KB of text, and the key's
    // path is 131 KB. A copy of the path for each value would be 262 MB.
    std::string path;
    // 512 names of 255 letters and 511 separators come to 131,071 characters, the longest path the
    // limits allow in ASCII.
    for (std::size_t i = 0; i < kMaxKeyDepth; ++i) path += (i ? "\\" : "") + std::string(kMaxKeyNameLength, 'a' + i % 26);
    std::string text = "Windows Registry Editor Version 5.00\n\n[" + std::string(kRoot) + "\\" + path + "]\n";
    for (int i = 0; i < 2000; ++i) text += "\"value" + std::to_string(i) + "\"=dword:00000001\n";
    RegistryTree tree;
    // The path and the text are built before the measurement starts, so the growth is what the
    // merge itself takes: the operations and the tree.
    auto growth = peakGrowthKb([&] { mergeRegText(tree, text, kRoot); });
    if (!growth) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    EXPECT_EQ(tree.valueNames(path).size(), 2000u);
    // The bound is 64 MB, ample for the operations and the tree but far below what one path copy
    // per value would take.
    EXPECT_LT(*growth, 64 * 1024) << "KB for " << text.size() / 1024 << " KB of text";
}

}  // namespace
}  // namespace host
