// harnolt-bench run: harnolt against the floor (a minimal grab + posix_spawn client), sxhkd and
// xbindkeys on a private Xvfb. Each gets the same job (Ctrl+F12 starts harnolt-recorder), is
// started fresh in every run, left idle, then pressed through XTEST. Writes the results file and
// prints it. Not a test: nothing here passes or fails on a figure.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "bench_setup.h"
#include "contender.h"
#include "host/x11/testing/x_server.h"
#include "process_stats.h"

namespace bench {
namespace {

// Serves both as the default choice and as the order of the table's rows; --only changes what is
// measured, not the row order.
const std::vector<std::string> kContenders{"floor", "harnolt", "sxhkd", "xbindkeys"};

// How to start one contender. It is prepared once and reused for every run, so each run starts the
// same command on the same configuration.
struct Setup {
    std::vector<std::string> command, environment;
    bool icon = false;
};

// The result of one start of one contender. An absent figure was not measured. A run that failed
// before the presses has an empty presses list, while one that exited during them keeps its
// presses as well as the failure.
struct Sample {
    std::string failed;
    std::optional<double> grabMs, dockMs, rssKiB, idleSwitches;
    std::vector<PressResult> presses;
    int zombies = 0;
};

// All samples of one contender together. runs counts only the samples with presses, and zombies
// stays at -1 until there is one, which keeps "not measured" apart from "none found".
struct Summary {
    int runs = 0;
    std::set<std::string> failures;
    int presses = 0, misses = 0, duplicates = 0, zombies = -1;
    std::optional<double> median, p95;
    std::map<std::string, std::vector<double>> figures;  // grab, dock, rss, switches: one per run
};

// Writes or installs what the contender needs to start the recorder on Ctrl+F12. Anything thrown
// here becomes the reason shown in that contender's row, and the others are still measured.
Setup prepare(const std::string& name, const Programs& programs, const std::string& work) {
    const std::string recorder = programs.path("harnolt-recorder");
    if (name == "floor") return {{programs.path("harnolt-floor"), recorder}, {}, false};
    if (name == "sxhkd" || name == "xbindkeys") {
        // command -v is built into the shell, hence the sh -c. The name is one of two fixed words
        // here, so it needs no quoting.
        if (capture({"sh", "-c", "command -v " + name}) != 0) throw std::runtime_error("not installed");
        const std::string config = work + "/" + name + "rc";
        if (name == "sxhkd") {
            // sxhkd wants the key first and the command on an indented line below it; xbindkeys
            // wants the quoted command first and the key below.
            std::ofstream(config) << "ctrl + F12\n    " << recorder << "\n";
            return {{"sxhkd", "-c", config}, {}, false};
        }
        std::ofstream(config) << "\"" << recorder << "\"\n    control + F12\n";
        // -n keeps xbindkeys in the foreground. As a daemon it would leave the started process
        // behind, and the memory, switches and zombies would be read from the wrong pid.
        return {{"xbindkeys", "-n", "-f", config}, {}, false};
    }
    const Installed installed = installHarnolt(programs, work + "/harnolt", recorder);
    return {installed.command, installed.environment, true};
}

// Takes one contender through one run: start, idle window, memory, presses, zombies. The order
// matters, because the idle figures must be read before the presses disturb them.
Sample measureOnce(const std::string& name, const Setup& setup, const Options& options, Probe& probe,
                   const std::string& display, const std::string& work) {
    // Both peers run their commands through $SHELL; dash is the quickest shell they could get.
    std::vector<std::string> environment{"DISPLAY=" + display, "HOME=" + work, "SHELL=/bin/sh",
                                         "HARNOLT_RECORD=" + work + "/record.fifo"};
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    // sxhkd prefers this variable to SHELL, so a value inherited from the user's session would
    // override the shell chosen above.
    unsetenv("SXHKD_SHELL");
    Sample sample;
    // The constructor returns once the start-up is over, successful or not, and the destructor
    // stops the process, on the early return below too.
    Contender contender(probe, display, work + "/record.fifo", setup.command, environment, work + "/" + name + ".log",
                        setup.icon);
    sample.grabMs = contender.grabMs;
    sample.dockMs = contender.dockMs;
    // The exit is tested first because a contender that died early usually has no grab either, and
    // would otherwise be reported as merely slow.
    if (!alive(contender.pid())) sample.failed = "exited at start";
    else if (!contender.grabMs) sample.failed = "no grab within 10 s";
    else if (!contender.answered) sample.failed = "grabbed, but no press answered";
    if (!sample.failed.empty()) return sample;
    // The kernel's count runs from the start of the process, so only the difference across the
    // window tells about idling: 40 before and 43 after make 3 switches. If either reading fails,
    // the figure stays absent.
    const std::optional<long> before = voluntarySwitches(contender.pid());
    std::this_thread::sleep_for(std::chrono::seconds(options.number("idle-seconds", 10)));  // the idle window itself
    const std::optional<long> after = voluntarySwitches(contender.pid());
    if (before && after) sample.idleSwitches = double(*after - *before);
    if (const auto rss = residentKiB(contender.pid())) sample.rssKiB = double(*rss);
    const std::vector<std::string> gap = options.all("gap");
    // Only exactly two --gap values are used; otherwise the pauses are 20 to 40 ms.
    sample.presses = contender.press(options.number("presses", 300), gap.size() == 2 ? std::stoi(gap[0]) : 20,
                                     gap.size() == 2 ? std::stoi(gap[1]) : 40);
    // Read while the contender still runs, since its children can only be counted against a living
    // parent.
    sample.zombies = lastingZombies(contender.pid());
    if (!alive(contender.pid())) sample.failed = "exited while pressed";
    return sample;
}

// Start-up and idle figures are kept per run, so that their spread can be shown, while latencies
// are pooled over all runs before the median and p95 are taken.
Summary summarise(const std::vector<Sample>& samples) {
    Summary s;
    std::vector<double> latencies;
    for (const Sample& sample : samples) {
        if (!sample.failed.empty()) s.failures.insert(sample.failed);
        // A key is created only when there is a value for it, so a missing key means never
        // measured; medianOf and span rely on that.
        if (sample.grabMs) s.figures["grab"].push_back(*sample.grabMs);
        if (sample.dockMs) s.figures["dock"].push_back(*sample.dockMs);
        if (sample.rssKiB) s.figures["rss"].push_back(*sample.rssKiB);
        if (sample.idleSwitches) s.figures["switches"].push_back(*sample.idleSwitches);
        // Runs without presses still give their failure and start-up figures above, but do not
        // count as runs.
        if (sample.presses.empty()) continue;
        ++s.runs;
        // Keeps the worst run: zombies of 0, 2 and 1 give 2.
        s.zombies = std::max(s.zombies, sample.zombies);
        for (const PressResult& press : sample.presses) {
            ++s.presses;
            s.duplicates += press.duplicates;
            if (press.latencyMs) latencies.push_back(*press.latencyMs);
            else ++s.misses;
        }
    }
    // median and percentile need at least one value, and there is none when every press was
    // missed.
    if (!latencies.empty()) {
        s.median = median(latencies);
        s.p95 = percentile(latencies, 0.95);
    }
    return s;
}

std::optional<double> medianOf(const Summary& s, const std::string& key) {
    const auto found = s.figures.find(key);
    if (found == s.figures.end() || found->second.empty()) return std::nullopt;
    return median(found->second);
}

std::string orDash(const std::optional<double>& value, int digits = 2) { return value ? fixed(*value, digits) : "–"; }

// A missing or zero floor gives a dash instead of a division by zero. For example, 0.75 ms against
// a floor of 0.50 ms gives 1.50×.
std::string ratio(const std::optional<double>& value, const std::optional<double>& floor) {
    return value && floor && *floor ? fixed(*value / *floor, 2) + "×" : "–";
}

// The median of runs, and their range when there were several and they differ.
std::string span(const Summary& s, const std::string& key, int digits, double scale = 1.0) {
    const auto found = s.figures.find(key);
    if (found == s.figures.end() || found->second.empty()) return "–";
    const auto [low, high] = std::minmax_element(found->second.begin(), found->second.end());
    std::string text = fixed(median(found->second) * scale, digits);
    // The scale is applied only when printing. Memory of 2048, 2560 and 3072 KiB with a scale of
    // 1/1024 and two digits gives "2.50 (2.00–3.00)".
    if (s.runs > 1 && *low != *high) text += " (" + fixed(*low * scale, digits) + "–" + fixed(*high * scale, digits) + ")";
    return text;
}

std::string table(const std::map<std::string, Summary>& summaries, const std::map<std::string, std::string>& skipped,
                  int idleSeconds) {
    // Null when --only left the floor out, which turns both ratio columns into dashes.
    const Summary* floor = summaries.count("floor") ? &summaries.at("floor") : nullptr;
    std::ostringstream out;
    out << "| contender | median ms | ÷ floor | p95 ms | ÷ floor | misses | duplicates | start → grab ms "
        << "| start → icon docked ms | idle RSS MiB | voluntary switches in " << idleSeconds << " s idle | zombies |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|";
    for (const std::string& name : kContenders) {
        // Closes the text cell and adds ten empty ones. With the name and the text that makes the
        // header's twelve columns, so a column added there needs one more here.
        const std::string empties = " |" + std::string() + " | | | | | | | | | |";
        if (skipped.count(name)) {
            out << "\n| " << name << " | " << skipped.at(name) << empties;
            continue;
        }
        // Neither skipped nor measured means it was not asked for, so it gets no row.
        if (!summaries.count(name)) continue;
        const Summary& s = summaries.at(name);
        // The failures are listed only when no run counted. They come from a set, so the same
        // failure in three runs is named once.
        if (!s.runs) {
            std::string failures;
            for (const std::string& f : s.failures) failures += (failures.empty() ? "" : ", ") + f;
            out << "\n| " << name << " | failed: " << failures << empties;
            continue;
        }
        out << "\n| " << name << " | " << orDash(s.median) << " | " << ratio(s.median, floor ? floor->median : std::nullopt)
            << " | " << orDash(s.p95) << " | " << ratio(s.p95, floor ? floor->p95 : std::nullopt) << " | " << s.misses
            << " / " << s.presses << " | " << s.duplicates << " | " << span(s, "grab", 1) << " | "
            << (name == "harnolt" ? span(s, "dock", 1) : "–") << " | " << span(s, "rss", 2, 1 / 1024.0) << " | "
            << span(s, "switches", 0) << " | " << (s.zombies < 0 ? "–" : std::to_string(s.zombies)) << " |";
    }
    return out.str();
}

// Where harnolt stands against its targets; reported, never asserted.
std::vector<std::string> goals(const std::map<std::string, Summary>& summaries) {
    // Without counted runs of both harnolt and the floor there is nothing to compare, and the
    // empty result leaves the whole list out of the report.
    if (!summaries.count("harnolt") || !summaries.count("floor")) return {};
    const Summary &h = summaries.at("harnolt"), &f = summaries.at("floor");
    if (!h.runs || !f.runs) return {};
    // sxhkd is optional: without it only the memory goal is reported as not measured.
    const Summary* sx = summaries.count("sxhkd") ? &summaries.at("sxhkd") : nullptr;
    const auto times = [](std::optional<double> v, double by) { return v ? std::optional<double>(*v * by) : std::nullopt; };
    // harnolt is ready only when both are in place, so the slower one counts: a grab at 12 ms and
    // an icon at 30 ms give 30.
    const std::optional<double> started =
        std::max(medianOf(h, "grab").value_or(0), medianOf(h, "dock").value_or(0));
    // One row for each goal. An absent value or limit means the goal cannot be judged; the last
    // two have a fixed limit of 0 and so do not depend on another contender.
    const struct {
        std::string text;
        std::optional<double> value, limit;
        std::string unit;
    } checks[] = {
        {"median ≤ 1.2 × floor", h.median, times(f.median, 1.2), "ms"},
        {"p95 ≤ 1.5 × floor", h.p95, times(f.p95, 1.5), "ms"},
        {"start → grabbed and docked ≤ floor's start → grabbed", started, medianOf(f, "grab"), "ms"},
        {"idle RSS ≤ sxhkd's", medianOf(h, "rss"), sx ? medianOf(*sx, "rss") : std::nullopt, "KiB"},
        {"no wake-ups while idle", medianOf(h, "switches"), 0.0, ""},
        {"no zombies", h.zombies < 0 ? std::nullopt : std::optional<double>(h.zombies), 0.0, ""},
    };
    std::vector<std::string> lines{"", "Harnolt against its goals (one run's figures, not a test):", ""};
    for (const auto& c : checks) {
        if (!c.value || !c.limit) {
            lines.push_back("- " + c.text + ": not measured");
            continue;
        }
        const std::string unit = c.unit.empty() ? "" : " " + c.unit;
        // Reaching the limit exactly counts as met. With a floor median of 0.40 ms the limit is
        // 0.48 ms, and 0.60 ms is "missed by 0.12 ms". The comparison uses the unrounded figures.
        const std::string verdict = *c.value <= *c.limit ? "met" : "missed by " + fixed(*c.value - *c.limit, 2) + unit;
        lines.push_back("- " + c.text + ": " + fixed(*c.value, 2) + " against " + fixed(*c.limit, 2) + unit + " — " + verdict);
    }
    return lines;
}

std::string machine() {
    std::ifstream in("/proc/cpuinfo");
    std::string model = "?";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("model name")) {
            // Skips the colon and the space after it. The first processor's line is enough, and
            // the "?" stays where the kernel prints no such line.
            model = line.substr(line.find(':') + 2);
            break;
        }
    utsname name{};
    uname(&name);
    return std::to_string(std::thread::hardware_concurrency()) + " CPUs, " + model + ", Linux " + name.release;
}

std::vector<double> loadAverage() {
    std::ifstream in("/proc/loadavg");
    // Always three values, zeros included when the file cannot be read, because the report indexes
    // all of them.
    std::vector<double> values(3);
    in >> values[0] >> values[1] >> values[2];
    return values;
}

std::string packageVersion(const std::string& package) {
    std::string version;
    // The arguments go to the program without a shell, so ${Version} arrives literally for
    // dpkg-query to fill in. The format has no newline, so nothing needs trimming.
    capture({"dpkg-query", "-W", "-f=${Version}", package}, &version);
    return version.empty() ? "?" : version;
}

}  // namespace

// harnolt_bench.cpp repeats this declaration, so a changed signature has to be changed there as
// well.
void storeSection(const std::string& path, const std::string& heading, const std::string& text);

int runHotKeyBench(const Programs& programs, const Options& options, const std::string& command) {
    std::vector<std::string> only = options.all("only");
    if (only.empty()) only = kContenders;
    const int runs = options.number("runs", 3), idleSeconds = options.number("idle-seconds", 10);
    const std::string started = utcNow("%Y-%m-%d %H:%M");
    const std::vector<double> loadBefore = loadAverage();
    Scratch work("harnolt-bench", options.flag("keep"));
    mkfifo((work.path() + "/record.fifo").c_str(), 0600);

    std::map<std::string, Summary> summaries;
    std::map<std::string, std::string> skipped;
    {
        host::x11::testing::XServer server;
        Probe probe(server.name());
        host::x11::testing::ChildProcess tray;
        std::map<std::string, Setup> setups;
        std::vector<std::string> order;
        for (const std::string& name : only) {
            try {
                setups[name] = prepare(name, programs, work.path());
                order.push_back(name);
            } catch (const std::exception& e) {
                skipped[name] = e.what();
            }
        }
        if (setups.count("harnolt")) tray = host::x11::testing::startTray(server.name(), probe);
        std::map<std::string, std::vector<Sample>> samples;
        for (int run = 0; run < runs; ++run) {
            std::vector<std::string> rotated(order);  // rotated against drift
            if (!rotated.empty()) std::rotate(rotated.begin(), rotated.begin() + long(std::size_t(run) % rotated.size()), rotated.end());
            for (const std::string& name : rotated) {
                log("run " + std::to_string(run + 1) + "/" + std::to_string(runs) + ": " + name);
                samples[name].push_back(measureOnce(name, setups[name], options, probe, server.name(), work.path()));
            }
        }
        for (const auto& [name, list] : samples) summaries[name] = summarise(list);
    }
    const std::vector<double> loadAfter = loadAverage();
    const bool busy = std::max(loadBefore[0], loadAfter[0]) >= double(std::thread::hardware_concurrency());
    const auto loads = [](const std::vector<double>& l) { return fixed(l[0], 2) + " " + fixed(l[1], 2) + " " + fixed(l[2], 2); };
    const std::vector<std::string> gap = options.all("gap");
    std::ostringstream text;
    text << "# Hot key benchmark\n\nRun on " << started << " UTC at commit " << options.one("commit", "?") << "; " << machine() << "; load average " << loads(loadBefore)
         << " before, " << loads(loadAfter) << " after.\nXvfb " << packageVersion("xvfb") << ", sxhkd "
         << packageVersion("sxhkd") << ", xbindkeys " << packageVersion("xbindkeys") << "; harnolt: "
         << (summaries.count("harnolt") ? "built in " + programs.folder
                                        : skipped.count("harnolt") ? skipped["harnolt"] : std::string("not asked for"))
         << ".\n\nRe-run (from the repository's root):\n\n    " << command << "\n\n"
         << table(summaries, skipped, idleSeconds) << "\n";
    for (const std::string& line : goals(summaries)) text << line << "\n";
    text << "\n" << runs << " runs; in each every contender starts fresh, idles " << idleSeconds << " s, then gets "
         << options.number("presses", 300) << " Ctrl+F12 presses through XTEST, each after the previous answer plus "
         << (gap.size() == 2 ? gap[0] : "20") << "–" << (gap.size() == 2 ? gap[1] : "40") << " ms.\n\n"
         << "- Latency: from just before the probe writes the press to the X server until harnolt-recorder (linked "
            "statically) reads CLOCK_MONOTONIC first thing in main; pooled over all runs. A press unanswered after 1 s "
            "is a miss; further starts before the next press are duplicates.\n"
         << "- Start → grab: from the spawn until the contender's GrabKey of Ctrl+F12 is seen through the RECORD "
            "extension, checked every millisecond (nothing is pressed before: a press during a client's grabs can "
            "freeze sxhkd's keyboard); median of runs (range). For harnolt also until its tray icon is viewable in "
            "trayer. Each contender must then answer a first press before it is measured.\n"
         << "- Idle RSS: VmRSS after the idle window. Voluntary switches: summed over all threads across the idle "
            "window. Zombies: the contender's children left as zombies after its presses; worst run.\n"
         << "- sxhkd and xbindkeys run their command through SHELL=/bin/sh (dash).\n";
    if (busy)
        text << "- Noisy: the load average reached the number of CPUs, so other work shared the machine with this run; "
                "the tails (p95) and the ratios are rough.\n";
    for (const std::string& note : options.all("note")) text << "- " << note << "\n";
    const std::string output = options.one("output", "");
    if (!output.empty()) storeSection(output, "", text.str());  // the file's first section
    std::fputs(text.str().c_str(), stdout);
    return 0;
}

}  // namespace bench
