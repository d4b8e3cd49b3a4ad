// The probe (probe.cpp) run twice, on the memory desktop through our stand-in and as a Windows
// program under Wine, and its two outputs compared line by line. A line may differ only where
// windows/differences.md lists it in its table of the probe's lines, with both answers as seen,
// as Wine's or as our choice; a listed line that no longer differs is stale and fails too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "testing/run_harness.h"
#include "tests/wine/wine_fixture.h"
#include "win32/session.h"

namespace {

namespace fs = std::filesystem;

struct Line {
    std::string name;
    std::string value;
};

std::vector<Line> readLines(const std::string& file) {
    std::vector<Line> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::size_t equals = text.find(" = ");
        if (equals == std::string::npos) lines.push_back({text, ""});
        else lines.push_back({text.substr(0, equals), text.substr(equals + 3)});
    }
    return lines;
}

// A listed difference: the two answers and the verdict (Wine's, or our choice).
struct Listed {
    std::string ours;
    std::string wine;
    std::string verdict;
};

std::string between(const std::string& cell, char mark) {
    const std::size_t first = cell.find(mark);
    const std::size_t last = cell.find(mark, first + 1);
    return first == std::string::npos || last == std::string::npos ? cell : cell.substr(first + 1, last - first - 1);
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::size_t at = row.find('|');
    while (at != std::string::npos) {
        const std::size_t next = row.find('|', at + 1);
        if (next == std::string::npos) break;
        out.push_back(row.substr(at + 1, next - at - 1));
        at = next;
    }
    return out;
}

// The table under the heading "The probe's lines that differ": | `line` | `ours` | `Wine's` | verdict, why |.
std::map<std::string, Listed> listedDifferences(const std::string& file) {
    std::map<std::string, Listed> listed;
    std::ifstream in(file);
    bool inSection = false;
    for (std::string row; std::getline(in, row);) {
        if (row.rfind("## ", 0) == 0) inSection = row.find("The probe's lines that differ") != std::string::npos;
        if (!inSection || row.rfind("| `", 0) != 0) continue;
        const std::vector<std::string> c = cells(row);
        if (c.size() < 4) continue;
        std::string verdict = c[3].find("**Wine**") != std::string::npos     ? "Wine"
                              : c[3].find("**choice**") != std::string::npos ? "choice"
                                                                             : c[3];
        listed[between(c[0], '`')] = {between(c[1], '`'), between(c[2], '`'), verdict};
    }
    return listed;
}

// The probe of the build this run was told of (wine::wineRun()), in its kind of prefix: the 64-bit
// build, and the 32-bit one in a 32-bit prefix and in a WoW64 one, as a 64-bit Windows runs it.
class ProbeWineTest : public wine::WineTest {
protected:
    void SetUp() override {
        wine::WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fs::exists(programs() + "/probe.exe")) {
            if (std::getenv("HARNOLT_REQUIRE_WINE")) FAIL() << "no probe.exe in " << programs();
            GTEST_SKIP() << "build the Windows presets first (no probe.exe in " << programs() << ")";
        }
    }

    static std::string programs() { return wine::wineRun().programs; }

    std::string output(const char* name) const { return path("../" + std::string(name)); }

    std::vector<Line> runOnOurStandIn() {
        harness::MemoryDesktop desktop;
        // Wine's prefix has a notepad.exe in the Windows folder; ours gets one that starts. Every
        // machine has HKEY_LOCAL_MACHINE\Software.
        desktop.machine.allowStart("C:\\windows\\notepad.exe");
        desktop.machine.seedRegistry("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
        std::string file = output("probe-ours.txt");
        const harness::RunResult run = desktop.run([&] {
            return WinMain(win32::session().instance(), nullptr, file.data(), SW_SHOWDEFAULT);
        });
        EXPECT_TRUE(run.endedWith(0)) << harness::describe(run);
        return readLines(file);
    }

    std::vector<Line> runUnderWine() {
        fs::copy_file(programs() + "/probe.exe", path("drive_c/windows/probe.exe"));
        const std::string file = output("probe-wine.txt");
        EXPECT_EQ(start("probe.exe", {"Z:" + file}).waitExit(60000), 0);
        return readLines(file);
    }
};

TEST_F(ProbeWineTest, EveryLineIsWinesOrADifferenceTheTableLists) {
    const std::vector<Line> ours = runOnOurStandIn();
    const std::vector<Line> wine = runUnderWine();
    std::map<std::string, Listed> listed = listedDifferences(HARNOLT_DIFFERENCES);
    ASSERT_FALSE(wine.empty()) << "the probe printed nothing under Wine";
    const auto listing = [](const std::vector<Line>& lines) {
        std::string out;
        for (const Line& line : lines) out += "  " + line.name + " = " + line.value + "\n";
        return out;
    };
    const bool sameLines = ours.size() == wine.size() && std::equal(ours.begin(), ours.end(), wine.begin(),
                                                                    [](const Line& a, const Line& b) { return a.name == b.name; });
    ASSERT_TRUE(sameLines) << "the two runs printed different lines; ours:\n" << listing(ours) << "Wine's:\n" << listing(wine);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const auto found = listed.find(ours[i].name);
        if (ours[i].value == wine[i].value) {
            EXPECT_TRUE(found == listed.end()) << ours[i].name << " is listed as a difference but both answer \""
                                           << ours[i].value << "\"";
        } else if (found == listed.end()) {
            ADD_FAILURE() << ours[i].name << ": ours \"" << ours[i].value << "\", Wine \"" << wine[i].value
                          << "\", and windows/differences.md does not list it";
        } else {
            EXPECT_EQ(found->second.ours, ours[i].value) << ours[i].name << ": the table lists another answer of ours";
            EXPECT_EQ(found->second.wine, wine[i].value) << ours[i].name << ": the table lists another answer of Wine's";
            EXPECT_TRUE(found->second.verdict == "Wine" || found->second.verdict == "choice")
                << ours[i].name << ": a difference is listed as Wine's or as our choice, with its reason";
        }
        if (found != listed.end()) listed.erase(found);
    }
    for (const auto& [name, row] : listed) ADD_FAILURE() << name << " is listed, but the probe prints no such line";
}

}  // namespace
