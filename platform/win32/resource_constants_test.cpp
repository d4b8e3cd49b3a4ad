#include "win32api/resource_constants.h"

#include <gtest/gtest.h>

namespace {

// The values the resource compiler writes into templates and version information and the code
// reads back. The tests that read resources compare against these same constants, so a wrong
// value here would pass them; each is pinned once to its number.
TEST(ResourceConstants, HoldTheirNumbers) {
    struct Case {
        const char* name;
        long long value;
        long long expected;
    } cases[] = {
        {"WS_POPUP", WS_POPUP, 0x80000000}, {"WS_CHILD", WS_CHILD, 0x40000000},
        {"WS_VISIBLE", WS_VISIBLE, 0x10000000}, {"WS_DISABLED", WS_DISABLED, 0x08000000},
        {"WS_CAPTION", WS_CAPTION, 0x00C00000}, {"WS_BORDER", WS_BORDER, 0x00800000},
        {"WS_SYSMENU", WS_SYSMENU, 0x00080000}, {"WS_GROUP", WS_GROUP, 0x00020000},
        {"WS_TABSTOP", WS_TABSTOP, 0x00010000}, {"WS_EX_APPWINDOW", WS_EX_APPWINDOW, 0x40000},
        {"WS_EX_STATICEDGE", WS_EX_STATICEDGE, 0x20000}, {"DS_SETFONT", DS_SETFONT, 0x40},
        {"DS_MODALFRAME", DS_MODALFRAME, 0x80}, {"PBS_SMOOTH", PBS_SMOOTH, 0x1},
        {"IDOK", IDOK, 1}, {"IDCANCEL", IDCANCEL, 2},
        {"en-US", SUBLANG_ENGLISH_US << 10 | LANG_ENGLISH, 0x0409},
        {"VS_VERSION_INFO", VS_VERSION_INFO, 1}, {"VS_FFI_SIGNATURE", VS_FFI_SIGNATURE, 0xFEEF04BD},
        {"VS_FFI_FILEFLAGSMASK", VS_FFI_FILEFLAGSMASK, 0x3F},
        {"VOS_NT_WINDOWS32", VOS_NT_WINDOWS32, 0x40004}, {"VFT_APP", VFT_APP, 1},
        {"VFT2_UNKNOWN", VFT2_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

}  // namespace
