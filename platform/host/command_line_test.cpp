#include "host/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
    friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.line)); }
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, FollowsWindowsRules) {
    EXPECT_THAT(splitCommandLine(GetParam().line), ElementsAreArray(GetParam().args)) << GetParam().line;
}

// The literals are escaped for C++ as well. With that layer off, c\\\"d holds three backslashes
// before the quote and yields c\"d, while "e\\" holds two, so its second quote closes the quoted
// part and leaves e\.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"  \t ", {}},
        SplitCase{"C:\\x.exe", {"C:\\x.exe"}},
        SplitCase{"\"C:\\Program Files\\b.exe\" \"%1\"", {"C:\\Program Files\\b.exe", "%1"}},
        SplitCase{"a.exe  one\ttwo ", {"a.exe", "one", "two"}},
        SplitCase{"a.exe \"with space\" x\"y z\"w", {"a.exe", "with space", "xy zw"}},
        SplitCase{"a.exe a\\\\b c\\\\\\\"d", {"a.exe", "a\\\\b", "c\\\"d"}},
        SplitCase{"a.exe \"e\\\\\" f", {"a.exe", "e\\", "f"}},
        SplitCase{"a.exe \"say \"\"hi\"\"\"", {"a.exe", "say \"hi\""}},
        SplitCase{"a.exe \"\"", {"a.exe", ""}},
        // The program name takes backslashes literally, even before a quote, and runs on to a blank.
        SplitCase{"\"C:\\dir\\\"x y", {"C:\\dir\\x", "y"}},
        SplitCase{"\"C:\\a b\\p.exe", {"C:\\a b\\p.exe"}}));

}  // namespace
}  // namespace host
