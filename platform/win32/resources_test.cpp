#include "win32/resource_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "testdata/resource_session.h"
#include "testing/run_harness.h"
#include "testdata/sample_ids.h"
#include "win32/dialog_template.h"
#include "win32api/errors.h"
#include "win32/icon_images.h"
#include "win32/session.h"
#include "win32/version_info.h"
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using resource_tests::ResourceSession;

// Binary mode keeps the bytes as stored, so they can be compared with a resource. A file that
// cannot be opened reads as an empty text.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}


using Resources = ResourceSession;

// Two pairs of cases name one resource in two ways: by text in different case, and by number as 7
// and as "#7".
TEST_F(Resources, FindLoadLockAndSizeGiveTheCompiledBytes) {
    std::string form = readText(fs::path(HARNOLT_SOURCE_DIR) / "platform/win32/testdata/form.txt");
    struct Case {
        LPCSTR name;
        LPCSTR type;
        std::string bytes;
    } cases[] = {
        {"FormText", RT_RCDATA, form},
        {"formtext", RT_RCDATA, form},
        {MAKEINTRESOURCEA(IDR_BYTES), RT_RCDATA, std::string("ab\x02\x01\x06\x05\x04\x03", 8)},
        {"#7", RT_RCDATA, std::string("ab\x02\x01\x06\x05\x04\x03", 8)},
    };
    for (const Case& c : cases) {
        HRSRC info = FindResourceA(session.instance(), c.name, c.type);
        ASSERT_TRUE(info);
        HGLOBAL data = LoadResource(session.instance(), info);
        ASSERT_TRUE(data);
        auto* bytes = static_cast<const char*>(LockResource(data));
        ASSERT_NE(bytes, nullptr);
        // The bytes carry no terminator, so the size has to bound the text. The module is null
        // here although the lookup used the instance: both stand for the session's module.
        EXPECT_EQ(std::string(bytes, SizeofResource(nullptr, info)), c.bytes);
    }
    EXPECT_EQ(FindResourceA(nullptr, "#102", RT_DIALOG), FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_SAMPLE), RT_DIALOG))
        << "the same resource keeps its handle";
}

TEST_F(Resources, WhatIsMissingIsNotFoundWithTheReason) {
    struct Case {
        HMODULE module;
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    } cases[] = {
        {session.instance(), "NoSuchForm", RT_RCDATA, DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {session.instance(), MAKEINTRESOURCEA(IDD_SAMPLE), RT_RCDATA, DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {session.instance(), "#12x", RT_GROUP_ICON, DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {session.instance(), "FORMTEXT", MAKEINTRESOURCEA(99), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {HMODULE(0x10000000u), "FORMTEXT", RT_RCDATA, DWORD(ERROR_INVALID_HANDLE)},
    };
    for (const Case& c : cases) {
        session.setLastError(0);
        EXPECT_FALSE(FindResourceA(c.module, c.name, c.type));
        EXPECT_EQ(session.lastError(), c.error);
    }
    EXPECT_FALSE(LoadResource(nullptr, HRSRC(0x1234u)));
    EXPECT_EQ(SizeofResource(nullptr, HRSRC(0x1234u)), 0u);
}

// A program without resources: FindResourceA, LoadIconA and DialogBoxParamA all answer that the
// module has no resource data.
TEST(ResourcesMissing, AModuleWithoutResourcesAnswersNoResourceDataToEveryCall) {
    harness::MemoryDesktop desktop;
    const harness::RunResult r = desktop.run([] {
        const HINSTANCE instance = win32::session().instance();
        SetLastError(0);
        EXPECT_FALSE(FindResourceA(instance, "MAINICON", RT_GROUP_ICON));
        EXPECT_EQ(GetLastError(), 1812u);
        SetLastError(0);
        EXPECT_FALSE(LoadIconA(instance, "MAINICON"));
        EXPECT_EQ(GetLastError(), 1812u);
        SetLastError(0);
        EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(102), nullptr, nullptr, 0), -1);
        EXPECT_EQ(GetLastError(), 1812u);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << harness::describe(r);
}

// The whole journal is compared, so the fixture's class registration must leave no line in it. The
// instance 0x400000 shows as 4194304, a null module as NULL, and numeric names and types as plain
// numbers.
TEST_F(Resources, CallsAreJournalledAsTheProgramMadeThem) {
    HRSRC info = FindResourceA(session.instance(), "FormText", RT_RCDATA);
    HGLOBAL data = LoadResource(nullptr, info);
    LockResource(data);
    FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_SAMPLE), RT_DIALOG);
    std::string i = std::to_string(info.value), d = std::to_string(data.value);
    EXPECT_EQ(session.journal().lines(), (std::vector<std::string>{
                                             "FindResourceA(4194304, \"FormText\", 10)",
                                             "LoadResource(NULL, " + i + ")",
                                             "LockResource(" + d + ")",
                                             "FindResourceA(NULL, 102, 5)",
                                         }));
}

// Each reader gets the cuts of all resources, including those of types it does not read. The
// results are dropped because a cut may be refused or accepted; what counts is that the reader
// returns.
TEST(ResourceReaders, EveryCutOfEveryResourceIsReadOrRefusedSafely) {
    for (const win32::ResourceEntry& e : harnoltResources().entries) {
        // Stops one short of the full size: a resource of 8 bytes is cut to 0 through 7. The
        // complete bytes are checked after the loop, where refusal is a failure.
        for (std::size_t keep = 0; keep < e.size; ++keep) {
            auto cut = e.bytes().first(keep);
            (void)win32::parseDialogTemplate(cut);
            (void)win32::parseVersionInfo(cut);
            (void)win32::parseIconGroup(cut);
            (void)win32::decodeIconImage(cut);
        }
        // Icon, dialog, icon group and version, by type number. Other types, such as RT_RCDATA
        // (10) or one named by text (id 0), have no reader to check.
        switch (e.type.id) {
            case 3: EXPECT_TRUE(win32::decodeIconImage(e.bytes())); break;
            case 5: EXPECT_TRUE(win32::parseDialogTemplate(e.bytes())); break;
            case 14: EXPECT_TRUE(win32::parseIconGroup(e.bytes())); break;
            case 16: EXPECT_TRUE(win32::parseVersionInfo(e.bytes())); break;
        }
    }
}

// Scripts written for the occasion, compiled as the build compiles them (llvm-rc, then the .res
// reader), in a fresh folder per test.
class ScriptCompile : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("resources_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));

    // Emptied first, since an out.cpp left by an earlier run would upset the checks on whether the
    // compile wrote one.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // compile starts. A subfolder in the name must already exist.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // The exit status and what the compile said.
    std::pair<int, std::string> run(const std::string& script, const std::string& includes = "") {
        auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
        // Standard output goes to said.txt first and standard error then joins it; in the other
        // order the error messages would miss the file.
        std::string command = std::string(HARNOLT_COMPILE_RESOURCES) + " '-DSCRIPT=" + (dir / script).string() +
                              "' '-DINCLUDES=" + includes + "' -DFUNCTION=someResources '-DOUTPUT=" + (dir / "out.cpp").string() +
                              "' '-DDEPFILE=" + (dir / "out.d").string() + "' -P " + quoted(HARNOLT_RESOURCE_DRIVER) +
                              " > " + quoted(dir / "said.txt") + " 2>&1";
        int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code. A compile that did not exit normally
        // becomes -1, which matches neither the 0 nor the 1 the tests expect.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir / "said.txt")};
    }
};

// llvm-rc names no line for what it cannot parse; the preprocessor names file and line.
TEST_F(ScriptCompile, AFaultyScriptFailsTheBuildSayingWhatIsWrong) {
    write("ids.h", "#define IDC_OK 1\n#bogus\n");
    struct Case {
        std::string script;
        std::string said;
    } cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"OK\" 1, 0, 0, 1, 1\nEND\n", "expected ',', got 1"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n\n  LTEXT \"a\", IDC_NOPE, 0, 0, 1, 1\nEND\n", "got IDC_NOPE"},
        {"// an icon\n1 ICON \"nowhere.ico\"\n", "file not found : nowhere.ico"},
        {"#ifdef X\n1 RCDATA \"bad.rc\"\n", "bad.rc:1:2: error: unterminated conditional directive"},
        {"1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n", "String literal not terminated in the line"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CHECKBUTTON \"a\", 1, 0, 0, 1, 1\nEND\n", "got CHECKBUTTON"},
        {"\n#include \"ids.h\"\n", "ids.h:2:2: error: invalid preprocessing directive"},
    };
    for (const Case& c : cases) {
        write("bad.rc", c.script);
        auto [status, said] = run("bad.rc");
        EXPECT_EQ(status, 1) << c.script;
        EXPECT_NE(said.find(c.said), std::string::npos) << "the compile said: " << said;
        // The folder is shared by all cases, so no failed compile may leave an output behind.
        EXPECT_FALSE(fs::exists(dir / "out.cpp"));
    }
}

TEST_F(ScriptCompile, ItsDepfileNamesEveryFileTheScriptUses) {
    fs::create_directories(dir / "inc");
    write("ids.h", "#define IDR_TEXT 5\n#include \"more.h\"\n");
    write("inc/more.h", "#define IDR_MORE 6\n");
    write("nested.rc", "#include \"ids.h\"\n");
    write("text.txt", "some text");
    write("inc/more.txt", "more text");
    write("good.rc", "#include <windows.h>\n#include \"nested.rc\"\nIDR_TEXT RCDATA \"text.txt\"\n"
                     "IDR_MORE RCDATA more.txt\n");
    auto [status, said] = run("good.rc", (dir / "inc").string());
    ASSERT_EQ(status, 0) << said;
    std::string deps = readText(dir / "out.d");
    for (const char* name : {"out.cpp:", "good.rc", "nested.rc", "ids.h", "text.txt", "inc/more.h", "inc/more.txt"})
        EXPECT_NE(deps.find((dir / name).string()), std::string::npos) << name << " is missing from\n" << deps;
    EXPECT_NE(deps.find("platform/win32/include/win32api/resource_constants.h"), std::string::npos) << deps;
    // Both files reached the program, the one from the include folder too.
    std::string source = readText(dir / "out.cpp");
    EXPECT_NE(source.find("{{10, nullptr}, {6, nullptr}, 0x0409, resource1, sizeof resource1}"), std::string::npos)
        << source;
}

}  // namespace
