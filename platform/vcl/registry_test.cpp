#include <gtest/gtest.h>

#include <algorithm>

#include "testing/run_harness.h"
#include "vcl/registry.h"
#include "win32/session.h"

namespace {

// A value is read with two queries (its size, then its data); each looks at the hive once, the
// handle's key included, so a change between the two cannot be half seen and no lock is taken twice.
TEST(TRegistryRead, ReadStringLooksAtTheHiveOncePerQuery) {
    harness::MemoryDesktop desktop;
    desktop.machine.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"browser.exe\"\n");
    int reads = -1;
    std::size_t queries = 0;
    AnsiString text;
    harness::RunResult r = desktop.run([&] {
        TRegistry registry(KEY_READ);
        registry.RootKey = HKEY_CLASSES_ROOT;
        if (!registry.OpenKey("http\\shell\\open\\command", false)) return 1;
        const int before = desktop.machine.registryReadCount(host::Hive::LocalMachine);
        const std::size_t linesBefore = win32::session().journal().lines().size();
        text = registry.ReadString("");
        reads = desktop.machine.registryReadCount(host::Hive::LocalMachine) - before;
        const auto& lines = win32::session().journal().lines();
        queries = static_cast<std::size_t>(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                                         lines.end(), [](const std::string& line) {
                                                             return line.starts_with("RegQueryValueExA(");
                                                         }));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(text, "browser.exe");
    EXPECT_EQ(queries, 2u) << "its size, then its data";
    EXPECT_EQ(reads, 2) << "one read of the hive per query";
}

}  // namespace
