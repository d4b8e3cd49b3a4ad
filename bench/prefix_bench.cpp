// harnolt-bench prefix: the prefix on disk with hives far larger than a person makes. The resident
// memory of harnolt at rest with a 1 KB and with a 100 MB hive, and the time harnolt-prefix takes to
// read and write the .reg text of keys 512 deep with names of 255 letters (whose text repeats each
// key's whole path on its line: the output grows with the square of the depth, and the time must
// grow only with the text). Writes its section of the results file and prints it. Not a test.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench_setup.h"
#include "contender.h"
#include "host/x11/testing/x_server.h"
#include "process_stats.h"

namespace bench {
namespace {

const std::string kSection = "## The prefix on disk";

double timedTool(const Programs& programs, const std::string& prefix, std::vector<std::string> args) {
    args.insert(args.begin(), {"--prefix", prefix});
    const auto started = std::chrono::steady_clock::now();
    if (prefixTool(programs, args) != 0) throw std::runtime_error("harnolt-prefix " + args[2] + " failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void writeReg(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    out << "Windows Registry Editor Version 5.00\n\n";
    for (const std::string& line : lines) out << line << "\n";
}

// Installs harnolt in a fresh prefix, adds one string value of hiveBytes to HKLM, starts it, lets it
// answer a press and rest; VmRSS and VmHWM in KiB.
std::pair<long, long> residentAtRest(const Programs& programs, const std::string& work, long hiveBytes, int idleSeconds) {
    const std::string folder = work + "/rest-" + std::to_string(hiveBytes);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/record.fifo";
    mkfifo(fifo.c_str(), 0600);
    const Installed installed = installHarnolt(programs, folder, programs.path("harnolt-recorder"));
    const std::string bulk = folder + "/bulk.reg";
    writeReg(bulk, {"[HKEY_LOCAL_MACHINE\\Software\\Bulk]", "\"Data\"=\"" + std::string(std::size_t(hiveBytes), 'x') + "\""});
    timedTool(programs, installed.prefix, {"reg", "import", bulk});
    std::filesystem::remove(bulk);
    host::x11::testing::XServer server;
    Probe probe(server.name());
    host::x11::testing::ChildProcess tray = host::x11::testing::startTray(server.name(), probe);
    std::vector<std::string> environment{"DISPLAY=" + server.name(), "HOME=" + folder, "HARNOLT_RECORD=" + fifo};
    environment.insert(environment.end(), installed.environment.begin(), installed.environment.end());
    Contender harnolt(probe, server.name(), fifo, installed.command, environment, folder + "/harnolt.log", true);
    if (!harnolt.answered) throw std::runtime_error("harnolt did not answer its first press; see " + folder + "/harnolt.log");
    harnolt.press(3, 20, 40);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));  // the rest itself
    return {residentKiB(harnolt.pid()).value_or(-1), peakResidentKiB(harnolt.pid()).value_or(-1)};
}

struct Deep {
    long source = 0, hive = 0, exported = 0;
    double importS = 0, queryS = 0, exportS = 0;
};

// Imports `values` values under a key `depth` deep (names of 255 letters), then reads the hive back
// (a query reads it whole) and exports the branch.
Deep deepKeyTimes(const Programs& programs, const std::string& work, int depth, int values) {
    const std::string folder = work + "/deep-" + std::to_string(depth);
    std::filesystem::create_directories(folder);
    const std::string prefix = installHarnolt(programs, folder, "/bin/true").prefix;
    std::vector<std::string> names;
    for (int i = 0; i < depth; ++i) names.push_back(std::string(255, char('a' + i % 26)));
    std::string key = "HKEY_LOCAL_MACHINE";
    for (const std::string& name : names) key += "\\" + name;
    std::vector<std::string> lines{"[" + key + "]"};
    for (int i = 0; i < values; ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "\"value%d\"=dword:%08x", i, i);
        lines.push_back(value);
    }
    const std::string source = folder + "/deep.reg", exported = folder + "/out.reg";
    writeReg(source, lines);
    Deep d;
    d.importS = timedTool(programs, prefix, {"reg", "import", source});
    d.hive = long(std::filesystem::file_size(prefix + "/system.reg"));
    d.queryS = timedTool(programs, prefix, {"reg", "query", "HKLM\\" + names[0]});  // the deep key's name is too long for an argument
    d.exportS = timedTool(programs, prefix, {"reg", "export", "HKLM\\" + names[0], exported, "/y"});
    d.source = long(std::filesystem::file_size(source));
    d.exported = long(std::filesystem::file_size(exported));
    return d;
}

}  // namespace

// Replaces the section that starts with this heading (up to the next "## " or the end), or adds it;
// the rest of the file stays as it is. An empty heading is the file's first section.
void storeSection(const std::string& path, const std::string& heading, const std::string& text) {
    std::stringstream old;
    old << std::ifstream(path).rdbuf();
    std::string content = old.str();
    const std::size_t begin = heading.empty() ? 0 : content.find(heading + "\n");
    std::string updated;
    if (begin == std::string::npos) {
        updated = content.empty() ? text : content.substr(0, content.find_last_not_of('\n') + 1) + "\n\n" + text;
    } else {
        const std::size_t next = content.find("\n## ", begin + 1);
        updated = content.substr(0, begin) + text + (next == std::string::npos ? "" : "\n" + content.substr(next + 1));
    }
    std::ofstream(path) << updated;
}

int runPrefixBench(const Programs& programs, const Options& options, const std::string& command) {
    Scratch work("harnolt-prefix-bench", options.flag("keep"));
    std::vector<std::pair<long, std::pair<long, long>>> rest;
    for (long size : {1000L, 100000000L}) {
        log("harnolt at rest with a hive of " + std::to_string(size) + " bytes");
        rest.push_back({size, residentAtRest(programs, work.path(), size, options.number("idle-seconds", 5))});
    }
    std::vector<std::pair<int, Deep>> deep;
    for (int depth : {128, 256, 512}) {
        log("keys " + std::to_string(depth) + " deep");
        deep.push_back({depth, deepKeyTimes(programs, work.path(), depth, 8000)});
    }
    std::ostringstream text;
    text << kSection << "\n\nRun on " << utcNow("%Y-%m-%d %H:%M") << " UTC at commit " << options.one("commit", "?") << "; re-run (from the repository's root):\n\n    "
         << command << "\n\nResident memory of harnolt at rest (started, a first press answered and three more, then "
         << "idle), with one string value of the given size in HKEY_LOCAL_MACHINE:\n\n"
         << "| HKLM hive | VmRSS at rest MiB | VmHWM (peak, at start) MiB |\n|---|---|---|\n";
    for (const auto& [size, figures] : rest)
        text << "| " << (size >= 1000000 ? fixed(double(size) / 1e6, 0) + " MB" : fixed(double(size) / 1e3, 0) + " KB")
             << " | " << fixed(double(figures.first) / 1024, 2) << " | " << fixed(double(figures.second) / 1024, 2) << " |\n";
    text << "\nKeys 512 deep: `reg import` of 8,000 DWORD values under the deepest key of a chain of 255-letter names "
            "(the import reads the small file and writes the hive), `reg query` of the chain's first key (reads the "
            "whole hive), `reg export` of the chain (reads the hive, writes the export). Throughput is the hive's "
            "text (import, query) or the export's (export) per second:\n\n"
         << "| depth | .reg in KiB | hive MiB | import s | MiB/s | query s | MiB/s | export MiB | export s | MiB/s |\n"
         << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& [depth, d] : deep) {
        const double hive = double(d.hive) / 1048576, out = double(d.exported) / 1048576;
        text << "| " << depth << " | " << fixed(double(d.source) / 1024, 0) << " | " << fixed(hive, 1) << " | "
             << fixed(d.importS, 2) << " | " << fixed(hive / d.importS, 0) << " | " << fixed(d.queryS, 2) << " | "
             << fixed(hive / d.queryS, 0) << " | " << fixed(out, 1) << " | " << fixed(d.exportS, 2) << " | "
             << fixed(out / d.exportS, 0) << " |\n";
    }
    const std::vector<std::string> notes = options.all("note");
    if (!notes.empty()) text << "\n";
    for (const std::string& note : notes) text << "- " << note << "\n";
    const std::string output = options.one("output", "");
    if (!output.empty()) storeSection(output, kSection, text.str());
    std::fputs(text.str().c_str(), stdout);
    return 0;
}

}  // namespace bench
