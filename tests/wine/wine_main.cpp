// The Wine tests' main: which build and which kind of prefix this run is for (wine_fixture.h),
// or, with --kernel-check=EXECUTABLE, only whether this machine's kernel runs that 32-bit
// executable: exit 0 when it does; 77 (a skip to CTest) with the one line that says why not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "wine_fixture.h"

namespace {

bool option(const char* argument, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=') return false;
    value = argument + length + 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (option(argv[i], "--kernel-check", value)) {
            if (auto refused = wine::kernelRefuses(value)) {
                std::printf("%s: the wine32 tests are skipped\n", refused->c_str());
                return 77;
            }
            std::printf("this machine's kernel runs 32-bit executables (%s)\n", value.c_str());
            return 0;
        }
        if (option(argv[i], "--windows-programs", value)) {
            wine::wineRun().programs = value;
        } else if (option(argv[i], "--prefix", value) && (value == "win64" || value == "win32")) {
            wine::wineRun().prefix = value == "win32" ? wine::PrefixKind::Win32 : wine::PrefixKind::Win64;
        } else {
            std::fprintf(stderr, "%s: unknown argument %s (--windows-programs=DIR --prefix=win64|win32)\n", argv[0], argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
