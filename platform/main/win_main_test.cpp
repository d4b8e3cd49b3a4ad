#include "main/win_main.h"

#include <gtest/gtest.h>

#include <string>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include <windows.h>

namespace {

// What the program's WinMain below saw.
std::string seenCommandLine;
int seenShow = -1;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    EXPECT_EQ(instance, win32::session().instance());
    EXPECT_FALSE(previous);
    seenCommandLine = commandLine;
    seenShow = show;
    commandLine[0] = '*';  // a program may write into its command line
    return 42;
}

namespace {

class WinMainEntryTest : public ::testing::Test {
protected:
    host::MemoryMachine machine;
    host::MemoryDisplay display;
};

TEST_F(WinMainEntryTest, WinMainGetsItsOwnCopyOfTheCommandLine) {
    runtime::Entry entry = platform_main::winMain("/quiet now", SW_SHOWMINIMIZED);
    EXPECT_EQ(runtime::runProgram(machine, display, entry, nullptr), 42);
    EXPECT_EQ(seenCommandLine, "/quiet now");
    EXPECT_EQ(seenShow, SW_SHOWMINIMIZED);
    // The entry can run again: the program's write went to a copy.
    runtime::runProgram(machine, display, entry, nullptr);
    EXPECT_EQ(seenCommandLine, "/quiet now");
    seenShow = -1;
    runtime::runProgram(machine, display, platform_main::winMain(""), nullptr);
    EXPECT_EQ(seenShow, SW_SHOWDEFAULT);
}

}  // namespace
