#include "win32/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "testdata/resource_session.h"
#include "testdata/sample_ids.h"
#include "win32/dialog_template.h"
#include "win32/errors.h"
#include "win32/icons.h"
#include "win32/version_info.h"

namespace {

namespace fs = std::filesystem;
using resource_tests::ResourceSession;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}


using Resources = ResourceSession;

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
        session.lastError = 0;
        EXPECT_FALSE(FindResourceA(c.module, c.name, c.type));
        EXPECT_EQ(session.lastError, c.error);
    }
    EXPECT_FALSE(LoadResource(nullptr, HRSRC(0x1234u)));
    EXPECT_EQ(SizeofResource(nullptr, HRSRC(0x1234u)), 0u);
}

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

TEST(ResourceReaders, EveryCutOfEveryResourceIsReadOrRefusedSafely) {
    for (const win32::ResourceEntry& e : harnoltResources().entries) {
        for (std::size_t keep = 0; keep < e.size; ++keep) {
            auto cut = e.bytes().first(keep);
            (void)win32::parseDialogTemplate(cut);
            (void)win32::parseVersionInfo(cut);
            (void)win32::parseIconGroup(cut);
            (void)win32::decodeIconImage(cut);
        }
        switch (e.type.id) {
            case 3: EXPECT_TRUE(win32::decodeIconImage(e.bytes())); break;
            case 5: EXPECT_TRUE(win32::parseDialogTemplate(e.bytes())); break;
            case 14: EXPECT_TRUE(win32::parseIconGroup(e.bytes())); break;
            case 16: EXPECT_TRUE(win32::parseVersionInfo(e.bytes())); break;
        }
    }
}

// rescomp run on scripts written for the occasion, in a fresh folder per test.
class Rescomp : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("rescomp_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // The exit status and what rescomp said.
    std::pair<int, std::string> run(const std::string& script, const std::string& extra = "") {
        std::string command = std::string(HARNOLT_RESCOMP) + " " + extra + " '" + (dir / script).string() + "' '" +
                              (dir / "out.cpp").string() + "' 2> '" + (dir / "said.txt").string() + "'";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir / "said.txt")};
    }
};

TEST_F(Rescomp, AFaultyScriptIsReportedAtItsFileAndLine) {
    write("ids.h", "#define IDC_OK 1\n#bogus\n");
    struct Case {
        std::string script;
        std::string said;
    } cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"OK\" 1, 0, 0, 1, 1\nEND\n",
         "bad.rc:3: error: expected ',' after the control's text, found '1'"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n\n  LTEXT \"a\", IDC_NOPE, 0, 0, 1, 1\nEND\n",
         "bad.rc:4: error: 'IDC_NOPE' is not defined"},
        {"// an icon\n1 ICON \"nowhere.ico\"\n", "bad.rc:2: error: cannot find file 'nowhere.ico'"},
        {"#ifdef X\n1 RCDATA \"bad.rc\"\n", "bad.rc:1: error: #if without #endif"},
        {"1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n", "bad.rc:2: error: string is not closed on its line"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CHECKBUTTON \"a\", 1, 0, 0, 1, 1\nEND\n",
         "bad.rc:3: error: expected a control statement or END, found 'CHECKBUTTON'"},
        {"\n#include \"ids.h\"\n", "ids.h:2: error: unknown directive '#bogus'"},
    };
    for (const Case& c : cases) {
        write("bad.rc", c.script);
        auto [status, said] = run("bad.rc");
        EXPECT_EQ(status, 1) << c.script;
        EXPECT_NE(said.find(c.said), std::string::npos) << "rescomp said: " << said;
        EXPECT_FALSE(fs::exists(dir / "out.cpp"));
    }
}

TEST_F(Rescomp, ItsDepfileNamesEveryFileTheScriptUses) {
    write("ids.h", "#define IDR_TEXT 5\n");
    write("nested.rc", "#include \"ids.h\"\n");
    write("text.txt", "some text");
    write("good.rc", "#include <windows.h>\n#include \"nested.rc\"\nIDR_TEXT RCDATA \"text.txt\"\n");
    auto [status, said] = run("good.rc", "--depfile '" + (dir / "out.d").string() + "'");
    ASSERT_EQ(status, 0) << said;
    std::string deps = readText(dir / "out.d");
    for (const char* name : {"out.cpp:", "good.rc", "nested.rc", "ids.h", "text.txt"})
        EXPECT_NE(deps.find((dir / name).string()), std::string::npos) << name << " is missing from\n" << deps;
}

}  // namespace
