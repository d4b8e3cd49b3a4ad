// harnolt-bench prefix: the prefix on disk with hives far larger than a person makes. The time to
// its grab and the resident memory of harnolt at start and at rest with a 1 KB, a 10 MB and a
// 100 MB hive; the peak memory and time of reg import of 1, 10 and 100 MB files; and the time
// harnolt-prefix takes to read and write the .reg text of keys 512 deep with names of 255 letters
// (whose text repeats each key's whole path on its line: the output grows with the square of the
// depth, and the time must grow only with the text). --parts rest,import,deep picks some. Writes
// its section of the results file and prints it. Not a test.
#include <sys/stat.h>

#include <algorithm>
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

struct Rest {
    double grabMs = -1, dockMs = -1;
    long rssKiB = -1, peakKiB = -1;
};

// Installs harnolt in a fresh prefix, adds one string value of hiveBytes to HKLM, starts it, lets it
// answer a press and rest; its time to the grab and the docked icon, VmRSS and VmHWM.
Rest residentAtRest(const Programs& programs, const std::string& work, long hiveBytes, int idleSeconds, int run) {
    const std::string folder = work + "/rest-" + std::to_string(hiveBytes) + "-" + std::to_string(run);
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
    return {harnolt.grabMs.value_or(-1), harnolt.dockMs.value_or(-1), residentKiB(harnolt.pid()).value_or(-1),
            peakResidentKiB(harnolt.pid()).value_or(-1)};
}

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs a program to its end through GNU time, output discarded; its time and peak resident memory.
// (A child's own getrusage would carry the measuring process's peak: the kernel takes the peak of
// the memory a process had before it ran the program, and the bench holds the 100 MB it wrote.)
Measured measured(const std::string& work, const std::vector<std::string>& argv) {
    const std::string report = work + "/time.txt";
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), argv.begin(), argv.end());
    const auto started = std::chrono::steady_clock::now();
    if (capture(timed) != 0) throw std::runtime_error(argv[0] + " " + argv[3] + " failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long peakKiB = -1;
    std::ifstream(report) >> peakKiB;
    return {seconds, peakKiB};
}

struct Import {
    std::string shape;
    long bytes = 0;  // of the file
    std::vector<Measured> runs;
};

// reg import of a file of `bytes` into a fresh prefix each run: one string value that size, or
// values of 100 bytes each.
Import importFigures(const Programs& programs, const std::string& work, long bytes, bool oneValue, int runs) {
    const std::string folder = work + "/import-" + std::to_string(bytes) + (oneValue ? "-one" : "-many");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/in.reg";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Bulk]\n";
        if (oneValue) {
            out << "\"Data\"=\"" << std::string(std::size_t(bytes), 'x') << "\"\n";
        } else {
            const std::string data(80, 'y');
            for (long i = 0; i * 100 < bytes; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "v%010ld", i);
                out << '"' << name << "\"=\"" << data << "\"\n";
            }
        }
    }
    Import figures{oneValue ? "one value" : "values of 100 bytes", long(std::filesystem::file_size(file)), {}};
    for (int run = 0; run < runs; ++run) {
        const std::string prefix = folder + "/prefix-" + std::to_string(run);
        if (prefixTool(programs, {"--prefix", prefix, "install", "--from", programs.folder, "--browser", "/bin/true", "--no-autostart"}) != 0)
            throw std::runtime_error("harnolt-prefix install failed");
        figures.runs.push_back(measured(folder, {programs.path("harnolt-prefix"), "--prefix", prefix, "reg", "import", file}));
        std::filesystem::remove_all(prefix);
    }
    std::filesystem::remove(file);
    return figures;
}

// "median (min–max)" of figures.
std::string spread(std::vector<double> values, int digits) {
    std::sort(values.begin(), values.end());
    return fixed(median(values), digits) + " (" + fixed(values.front(), digits) + "–" + fixed(values.back(), digits) + ")";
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
    const std::string parts = options.one("parts", "rest,import,deep");
    const int runs = options.number("runs", 3);
    std::ostringstream text;
    text << kSection << "\n\nRun on " << utcNow("%Y-%m-%d %H:%M") << " UTC at commit " << options.one("commit", "?") << "; re-run (from the repository's root):\n\n    "
         << command << "\n";
    if (parts.find("rest") != std::string::npos) {
        std::vector<std::pair<long, std::vector<Rest>>> rest;
        for (long size : {1000L, 10000000L, 100000000L}) {
            log("harnolt at rest with a hive of " + std::to_string(size) + " bytes");
            rest.push_back({size, {}});
            for (int run = 0; run < runs; ++run)
                rest.back().second.push_back(residentAtRest(programs, work.path(), size, options.number("idle-seconds", 5), run));
        }
        text << "\nharnolt started (its grab of Ctrl+F12 and its docked icon, from its spawn), then at rest (a first "
             << "press answered and three more, then idle), with one string value of the given size in "
             << "HKEY_LOCAL_MACHINE; median (min–max) of " << runs << " runs:\n\n"
             << "| HKLM hive | start → grab ms | start → icon docked ms | VmHWM (peak, at start) MiB | VmRSS at rest MiB |\n"
             << "|---|---|---|---|---|\n";
        for (const auto& [size, figures] : rest) {
            std::vector<double> grab, dock, peak, resident;
            for (const Rest& r : figures) {
                grab.push_back(r.grabMs);
                dock.push_back(r.dockMs);
                peak.push_back(double(r.peakKiB) / 1024);
                resident.push_back(double(r.rssKiB) / 1024);
            }
            text << "| " << (size >= 1000000 ? fixed(double(size) / 1e6, 0) + " MB" : fixed(double(size) / 1e3, 0) + " KB")
                 << " | " << spread(grab, 1) << " | " << spread(dock, 1) << " | " << spread(peak, 2) << " | "
                 << spread(resident, 2) << " |\n";
        }
    }
    if (parts.find("import") != std::string::npos) {
        log("reg import of an empty value (the tool's own memory)");
        const Import own = importFigures(programs, work.path(), 0, true, runs);
        std::vector<double> ownPeaks;
        for (const Measured& m : own.runs) ownPeaks.push_back(double(m.peakKiB) * 1024);
        const double ownBytes = median(ownPeaks);
        std::vector<Import> imports;
        for (bool oneValue : {true, false})
            for (long size : {1000000L, 10000000L, 100000000L}) {
                log("reg import of " + std::to_string(size) + " bytes");
                imports.push_back(importFigures(programs, work.path(), size, oneValue, runs));
            }
        text << "\n`reg import` of a file into HKEY_LOCAL_MACHINE of a new prefix: one string value, or string values "
             << "of 100 bytes a line; peak resident memory of harnolt-prefix (GNU time's maximum resident set) against the "
             << "file's size, also less the " << fixed(ownBytes / 1048576, 1) << " MiB the tool takes to import an empty "
             << "value, and time; median (min–max) of " << runs << " runs:\n\n"
             << "| file | MB | peak MiB | peak ÷ file | (peak − own) ÷ file | s | MB/s |\n|---|---|---|---|---|---|---|\n";
        for (const Import& i : imports) {
            std::vector<double> peak, ratio, above, seconds, rate;
            for (const Measured& m : i.runs) {
                peak.push_back(double(m.peakKiB) / 1024);
                ratio.push_back(double(m.peakKiB) * 1024 / double(i.bytes));
                above.push_back((double(m.peakKiB) * 1024 - ownBytes) / double(i.bytes));
                seconds.push_back(m.seconds);
                rate.push_back(double(i.bytes) / 1e6 / m.seconds);
            }
            text << "| " << i.shape << " | " << fixed(double(i.bytes) / 1e6, 0) << " | " << spread(peak, 1) << " | "
                 << spread(ratio, 2) << " | " << spread(above, 2) << " | " << spread(seconds, 3) << " | "
                 << spread(rate, 0) << " |\n";
        }
    }
    if (parts.find("deep") != std::string::npos) {
        std::vector<std::pair<int, Deep>> deep;
        for (int depth : {128, 256, 512}) {
            log("keys " + std::to_string(depth) + " deep");
            deep.push_back({depth, deepKeyTimes(programs, work.path(), depth, 8000)});
        }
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
