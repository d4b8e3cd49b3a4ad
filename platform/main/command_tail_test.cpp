/*
 * Round-trips argument lists through commandTail and host::splitCommandLine, expecting the same
 * arguments back, including none, an empty one, and backslashes before quotes or at the end.
 */
#include "main/command_tail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/command_line.h"

namespace {

TEST(CommandTail, SplitsBackIntoTheSameArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"one"},
        {"two words", "", "tab\there"},
        {"quote\"inside", "C:\\dir\\", "C:\\dir with space\\", "a\\\\\"b"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> storage = {"program"};
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        std::string tail = platform_main::commandTail(int(argv.size()), argv.data());
        auto split = host::splitCommandLine("program " + tail);
        split.erase(split.begin());
        EXPECT_THAT(split, ::testing::ElementsAreArray(args)) << tail;
    }
}

}  // namespace
