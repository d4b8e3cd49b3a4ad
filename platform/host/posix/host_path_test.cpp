/*
 * Checks both directions of the path mapping. The first test needs real files, since matching
 * without regard to case reads folders, so it builds a small drive_c in a temporary folder. The
 * second passes plain strings, and its /p prefix need not exist.
 */
#include "host/posix/host_path.h"

#include <gtest/gtest.h>

#include "host/posix/test_prefix.h"

namespace host::posix {
namespace {

TEST(HostPath, MapsWindowsPathsIntoThePrefix) {
    test::TempFolder folder;
    const std::string p = folder.path();
    test::writeFile(p + "/drive_c/windows/harnolt.exe", "");
    test::writeFile(p + "/drive_c/Program Files/Browser/browser", "");
    test::writeFile(p + "/drive_c/Mixed/Case", "");
    test::writeFile(p + "/drive_c/Mixed/case", "");  // two matches: the first in byte order

    // The Z: rows read the host's own root: "z:/USR/Bin/../bin" first reduces to USR and bin, then
    // USR matches the existing usr. The rows naming missing files expect the found folders in
    // their disk spelling and the rest as written.
    const struct {
        const char* windows;
        std::optional<std::string> host;
    } cases[] = {
        {"C:\\Windows\\harnolt.exe", p + "/drive_c/windows/harnolt.exe"},
        {"C:\\WINDOWS\\HARNOLT.EXE", p + "/drive_c/windows/harnolt.exe"},
        {"c:/windows//harnolt.exe", p + "/drive_c/windows/harnolt.exe"},
        {"C:\\program files\\BROWSER\\Browser", p + "/drive_c/Program Files/Browser/browser"},
        {"C:\\Windows\\.\\x\\..\\harnolt.exe", p + "/drive_c/windows/harnolt.exe"},
        {"C:\\..\\..\\etc\\passwd", p + "/drive_c/etc/passwd"},  // never above the drive's root
        {"C:\\mixed\\CASE", p + "/drive_c/Mixed/Case"},
        {"C:\\Mixed\\case", p + "/drive_c/Mixed/case"},  // exact first
        {"C:\\WINDOWS\\Missing\\File.txt", p + "/drive_c/windows/Missing/File.txt"},
        {"C:\\", p + "/drive_c"},
        {"Z:\\", "/"},
        {"Z:\\usr\\bin\\env", "/usr/bin/env"},
        {"z:/USR/Bin/../bin", "/usr/bin"},
        {"D:\\x.exe", std::nullopt},
        {"\\\\server\\share\\x.exe", std::nullopt},
        {"Windows\\harnolt.exe", std::nullopt},
        {"\\Windows\\harnolt.exe", std::nullopt},
        {"C:harnolt.exe", std::nullopt},
        {"", std::nullopt},
    };
    // The Windows path is appended to the message so that a failure tells which row broke.
    for (const auto& c : cases) EXPECT_EQ(hostPathOf(p, c.windows), c.host) << c.windows;
}

TEST(HostPath, HostPathsGoBackToTheirDrive) {
    // The cases cover a file below drive_c, drive_c itself, a sibling that merely shares its first
    // letters, a path outside the prefix, and the host root.
    EXPECT_EQ(windowsPathOf("/p", "/p/drive_c/windows/harnolt.exe"), "C:\\windows\\harnolt.exe");
    EXPECT_EQ(windowsPathOf("/p", "/p/drive_c"), "C:\\");
    EXPECT_EQ(windowsPathOf("/p", "/p/drive_cx/a"), "Z:\\p\\drive_cx\\a");
    EXPECT_EQ(windowsPathOf("/p", "/usr/bin/firefox-esr"), "Z:\\usr\\bin\\firefox-esr");
    EXPECT_EQ(windowsPathOf("/p", "/"), "Z:\\");
}

}  // namespace
}  // namespace host::posix
