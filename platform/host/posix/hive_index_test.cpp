#include "host/posix/hive_index.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "host/posix/hive_file.h"
#include "host/posix/test_prefix.h"
#include "host/reg_text.h"

namespace host::posix {
namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

// A hive far over the size that is kept in memory, with keys whose lines are long before and after
// the ones looked up, thousands of small keys, and names that look like what a scan must not be
// fooled by.
RegistryTree largeHive() {
    RegistryTree tree;
    tree.createKey("");
    tree.setValue("", "OnTheRoot", regDword(7));
    tree.createKey("Aaa\\Big");
    tree.setValue("Aaa\\Big", "v", regString(std::string(1200 << 10, 'x')));
    tree.createKey("Software\\Classes\\http\\shell\\open\\command");
    tree.setValue("Software\\Classes\\http\\shell\\open\\command", "", regString("\"C:\\b.exe\" \"%1\""));
    tree.setValue("Software\\Classes\\http\\shell\\open\\command", "Other", regBinary(std::vector<std::uint8_t>(100 << 10, 1)));
    tree.createKey("Software\\[odd]");
    tree.setValue("Software\\[odd]", "say \"hi\"", regString("back\\slash"));
    tree.createKey("Software\\a]b[");
    // Data with a line break is written as hex: no line of it can pass for a key's.
    tree.setValue("Software\\a]b[", "fake", regString("x\n[HKEY_LOCAL_MACHINE\\Software\\Fake]\n"));
    tree.setValue("Software\\a]b[", "line", regString("[HKEY_LOCAL_MACHINE\\Software\\Fake]"));
    tree.createKey("Software\\\xC3\x89t\xC3\xA9");
    tree.setValue("Software\\\xC3\x89t\xC3\xA9", "v", regDword(3));
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Many\\k%05d", i);
        tree.createKey(name);
        tree.setValue(name, "value", regString(std::string(40, char('a' + i % 26))));
    }
    tree.createKey("Zzz\\Big");
    tree.setValue("Zzz\\Big", "v", regBinary(std::vector<std::uint8_t>(100 << 10, 2)));
    return tree;
}

class HiveIndexTest : public ::testing::Test {
protected:
    test::TempFolder folder{true};
    std::string path = folder.path() + "/system.reg";
};

// A key found through the index holds what the whole hive holds of it; a key the hive lacks is
// absent, never unknown, for a hive as it was written.
TEST_F(HiveIndexTest, AScanFindsAKeyAsTheWholeHiveHasIt) {
    const RegistryTree tree = largeHive();
    HiveFile hive(path, kRoot);
    ASSERT_EQ(hive.update([&](RegistryTree& t) { t = tree; return true; }), RegistryStatus::Ok);
    const int lockFd = open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    const int hiveFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    ASSERT_GE(hiveFd, 0);
    const std::optional<HiveIndex> index = loadIndex(lockFd);
    ASSERT_TRUE(index);
    EXPECT_GT(index->entries.size(), 4u);
    const struct {
        const char* path;
        const char* shown;  // as the tree spells it
    } cases[] = {
        {"Software\\Classes\\http\\shell\\open\\command", nullptr},
        {"SOFTWARE\\classes\\HTTP\\Shell\\Open\\Command", "Software\\Classes\\http\\shell\\open\\command"},
        {"Software", nullptr},                        // a key with subkeys, no values
        {"", nullptr},                                // the root, with a value
        {"Aaa\\Big", nullptr},                        // a key whose lines are long
        {"Aaa", nullptr},
        {"Zzz\\Big", nullptr},                        // the last key
        {"Software\\[odd]", nullptr},                 // brackets in names, escapes in a value's name
        {"Software\\A]B[", "Software\\a]b["},
        {"software\\\xC3\xA9T\xC3\x89", "Software\\\xC3\x89t\xC3\xA9"},  // Été, without regard to case
        {"Many\\k00000", nullptr},
        {"Many\\k01500", nullptr},
        {"Many\\K02999", "Many\\k02999"},
        {"Many\\k01500x", nullptr},                   // absent: between two keys
        {"Many\\k03000", nullptr},
        {"Software\\Fake", nullptr},                  // only in a value's data
        {"Software\\Classes\\http\\shell\\open\\command\\deeper", nullptr},
        {"Aaa\\Big\\x", nullptr},
        {"A", nullptr},                               // before every key
        {"Zzzz", nullptr},                            // after every key
        {"Software\\\\Classes", nullptr},             // malformed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string section;
        const KeyScan found = scanForKey(hiveFd, *index, kRoot, c.path, section);
        ASSERT_NE(found, KeyScan::Unknown);
        const bool exists = tree.keyExists(c.path) && std::string_view(c.path) != "";
        EXPECT_EQ(found == KeyScan::Found, exists || (std::string_view(c.path).empty()));
        RegistryTree scanned;
        if (found == KeyScan::Found) mergeRegText(scanned, section, kRoot);
        RegistryTree viaFile;
        ASSERT_EQ(hive.readKey(c.path, [&](const RegistryTree& t) { viaFile = t; }), RegistryStatus::Ok);
        for (const RegistryTree* view : {&scanned, &viaFile}) {
            EXPECT_EQ(view->keyExists(c.path), tree.keyExists(c.path));
            EXPECT_EQ(view->valueNames(c.path), tree.valueNames(c.path));
            for (const std::string& name : tree.valueNames(c.path))
                EXPECT_EQ(view->value(c.path, name), tree.value(c.path, name)) << name;
        }
        if (c.shown) {  // spelled as in the hive, not as asked
            const std::string_view shown = c.shown;
            const std::size_t slash = shown.rfind('\\');
            EXPECT_EQ(scanned.subkeyNames(shown.substr(0, slash)), std::vector<std::string>{std::string(shown.substr(slash + 1))});
        }
    }
    close(hiveFd);
    close(lockFd);
}

// Only the very file the index was made of is read through it: a person's edit (here a key added
// out of order, which a scan would miss) and a file whose index is torn are read whole.
TEST_F(HiveIndexTest, AHiveChangedBehindTheIndexIsReadWhole) {
    const RegistryTree tree = largeHive();
    const struct {
        const char* what;
        std::string file;
        std::string text;
        off_t at;  // -1: appended
    } cases[] = {
        {"edited", path, "\n[HKEY_LOCAL_MACHINE\\Aab]\n\"v\"=dword:00000001\n", -1},
        {"index torn", path + ".lock", "\xFF\xFF\xFF\xFF", 8 + 8 * 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HiveFile hive(path, kRoot);
        ASSERT_EQ(hive.update([&](RegistryTree& t) { t = RegistryTree(); return true; }), RegistryStatus::Ok);
        ASSERT_EQ(hive.update([&](RegistryTree& t) { t = tree; t.createKey("Aab"); return t.setValue("Aab", "v", regDword(1)); }),
                  RegistryStatus::Ok);
        ASSERT_EQ(hive.update([&](RegistryTree& t) { return t.deleteBranch("Aab"); }), RegistryStatus::Ok);
        const int fd = open(c.file.c_str(), O_WRONLY | O_CLOEXEC | (c.at < 0 ? O_APPEND : 0));
        ASSERT_EQ(c.at < 0 ? write(fd, c.text.data(), c.text.size()) : pwrite(fd, c.text.data(), c.text.size(), c.at),
                  ssize_t(c.text.size()));
        close(fd);
        const bool edited = c.at < 0;
        std::optional<RegistryValue> found;
        EXPECT_EQ(hive.readKey("Aab", [&](const RegistryTree& t) { found = t.value("Aab", "v"); }), RegistryStatus::Ok);
        EXPECT_EQ(found, edited ? std::optional(regDword(1)) : std::nullopt);
        EXPECT_EQ(hive.readKey("Many\\k00001", [&](const RegistryTree& t) { found = t.value("Many\\k00001", "value"); }),
                  RegistryStatus::Ok);
        EXPECT_EQ(found, regString(std::string(40, 'b')));
        if (!edited) {
            const int lockFd = open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_FALSE(loadIndex(lockFd));
            close(lockFd);
        }
    }
}

}  // namespace
}  // namespace host::posix
