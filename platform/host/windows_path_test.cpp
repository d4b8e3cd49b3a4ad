#include "host/windows_path.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct PathCase {
    std::string_view text;
    const char* expected;  // nullptr: not a path on a drive
    friend void PrintTo(const PathCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }
};

class WindowsPathRules : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathRules, ResolveToOneForm) {
    auto parsed = parseWindowsPath(GetParam().text);
    if (!GetParam().expected) {
        // The streamed text is evaluated only when the expectation fails, which is just when there
        // is a parsed path to print.
        EXPECT_FALSE(parsed) << parsed->text();
        return;
    }
    // Stops the test here on an empty result, since the next line dereferences it.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsPathRules,
    ::testing::Values(PathCase{"C:\\Windows\\harnolt.exe", "C:\\Windows\\harnolt.exe"},
                      PathCase{"c:/windows//harnolt.exe", "C:\\windows\\harnolt.exe"},
                      PathCase{"C:\\\\\\harnolt.exe\\", "C:\\harnolt.exe"},
                      PathCase{"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
                      PathCase{"C:\\..\\..\\etc\\passwd", "C:\\etc\\passwd"},
                      PathCase{"z:\\usr\\bin\\..\\..\\..", "Z:\\"},
                      PathCase{"C:\\", "C:\\"},
                      PathCase{"harnolt.exe", nullptr},
                      PathCase{"\\harnolt.exe", nullptr},
                      PathCase{"C:harnolt.exe", nullptr},
                      PathCase{"C:", nullptr},
                      PathCase{"\\\\server\\share\\x.exe", nullptr},
                      PathCase{"\\\\?\\C:\\x.exe", nullptr},
                      PathCase{"1:\\x", nullptr},
                      // A NUL would end the path early for the C library: "C:\.." and the rest.
                      PathCase{std::string_view("C:\\..\0\\etc", 10), nullptr},
                      PathCase{std::string_view("C:\\x\0", 5), nullptr},
                      PathCase{"", nullptr}));

// The path has two components, so the second parent() already reaches the root and the third must
// leave it there. The last check folds two-byte letters, which an ASCII-only fold would leave
// different.
TEST(WindowsPath, KeyFoldsCaseAndParentStopsAtTheRoot) {
    auto a = parseWindowsPath("C:\\WINDOWS\\Harnolt.EXE");
    auto b = parseWindowsPath("c:\\windows\\harnolt.exe");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->key(), b->key());
    EXPECT_EQ(a->parent().text(), "C:\\WINDOWS");
    EXPECT_EQ(a->parent().parent().parent().text(), "C:\\");
    // Letters beyond ASCII fold too: the names are UTF-8.
    EXPECT_EQ(parseWindowsPath("C:\\\xC3\x84RGER\\\xD0\x9F")->key(), parseWindowsPath("c:\\\xC3\xA4rger\\\xD0\xBF")->key());
}

}  // namespace
}  // namespace host
