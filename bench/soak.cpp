// harnolt-bench soak: harnolt on a private Xvfb with trayer, meant for the sanitizer build: many
// Ctrl+F12 presses and tray menu cycles (open, Disable; open, Enable; open, Escape), checked at
// intervals for zombies and for a flat descriptor count and resident size after warm-up, then
// closed from its menu so that LeakSanitizer reports at exit. Exit status 0: passed, 1: failed,
// 77: harnolt is not built.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench_setup.h"
#include "contender.h"
#include "host/x11/testing/x_server.h"
#include "process_stats.h"

namespace bench {
namespace {

// Used twice, and the two must agree: it caps the quarantine through ASAN_OPTIONS and widens the
// allowed growth of resident memory by the same amount.
constexpr int kQuarantineMb = 4;
constexpr int kSkipped = 77;  // CTest's skip

// Looks for the name of AddressSanitizer's start-up function in the program's bytes, so the
// program need not be run. A file that cannot be read counts as not sanitized.
bool sanitized(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str().find("__asan_init") != std::string::npos;
}

}  // namespace

// Runs the presses and menu cycles in equal batches, one per checkpoint, and collects what went
// wrong in failures, which decides the exit status. The first checkpoint sets the baseline for the
// later ones.
int runSoak(const Programs& programs, const Options& options) {
    if (!programs.has("harnolt") || !programs.has("harnolt-prefix")) {
        std::printf("soak: harnolt is not built in %s\n", programs.folder.c_str());
        return kSkipped;
    }
    const int presses = options.number("presses", 10000), cycles = options.number("cycles", 1000),
              checkpoints = options.number("checkpoints", 10);
    // In KiB, like VmRSS. With the defaults a sanitized build may grow by 1024 + 4 * 1024 = 5120
    // KiB.
    long rssSlack = options.number("rss-slack-kib", 1024);
    if (sanitized(programs.path("harnolt"))) {
        // Freed blocks wait in AddressSanitizer's quarantine up to its size, so resident memory swings
        // by that much with no leak at all; a leak still grows past it, and LeakSanitizer names it.
        rssSlack += kQuarantineMb * 1024;
    } else {
        std::printf("soak: warning: this harnolt is not built with -DHARNOLT_SANITIZE=ON; leaks go unseen\n");
    }
    std::vector<std::string> failures;
    Scratch work("harnolt-soak", options.flag("keep"));
    const std::string fifo = work.path() + "/record.fifo";
    // The FIFO must exist before harnolt starts, since its path goes both into harnolt's
    // environment and to the Contender that watches it.
    mkfifo(fifo.c_str(), 0600);
    const Installed installed = installHarnolt(programs, work.path(), programs.path("harnolt-recorder"));
    // A prefix, not a file: the sanitizers add a dot and the process ID, so each reporting process
    // gets its own file. The scan after the run finds them by this name.
    const std::string sanitizerLog = work.path() + "/sanitizer";
    {
        // This block ends before the logs are scanned, so harnolt, the tray and the X server are
        // torn down by then, in the reverse of the order in which they are made.
        host::x11::testing::XServer server;
        Probe probe(server.name());
        host::x11::testing::ChildProcess tray = host::x11::testing::startTray(server.name(), probe);
        std::vector<std::string> environment{
            "DISPLAY=" + server.name(), "HOME=" + work.path(), "HARNOLT_RECORD=" + fifo,
            "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=" + std::to_string(kQuarantineMb) + ":log_path=" + sanitizerLog,
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=" + sanitizerLog};
        environment.insert(environment.end(), installed.environment.begin(), installed.environment.end());
        Contender harnolt(probe, server.name(), fifo, installed.command, environment, work.path() + "/harnolt.log", true);
        if (!harnolt.grabMs || !harnolt.dockMs) failures.push_back("harnolt did not grab Ctrl+F12 and dock its icon within 10 s");
        std::optional<long> baseFds, baseRss;
        // A failure, at start-up or at a checkpoint, ends the loop, but harnolt is still asked to
        // close below.
        for (int checkpoint = 1; failures.empty() && checkpoint <= checkpoints; ++checkpoint) {
            // The defaults give 10000 / 10 = 1000 presses and 100 menu cycles per checkpoint. The
            // division drops a remainder: 1005 presses over 10 checkpoints make 1000.
            const std::vector<PressResult> results = harnolt.press(presses / checkpoints, 0, 2);
            int misses = 0, duplicates = 0;
            for (const PressResult& r : results) {
                misses += !r.latencyMs;
                duplicates += r.duplicates;
            }
            const std::string menu = harnolt.menuCycles(cycles / checkpoints);
            const pid_t pid = harnolt.pid();
            const std::optional<long> fds = descriptorCount(pid), rss = residentKiB(pid);
            // May take a second, so the descriptors and the memory are read before it, straight
            // after the work.
            const int zombies = lastingZombies(pid);
            const std::string at = "checkpoint " + std::to_string(checkpoint) + ": ";
            std::printf("checkpoint %d/%d: %ld descriptors, %ld KiB resident, %d zombies, %d misses, %d duplicates, %s\n",
                        checkpoint, checkpoints, fds.value_or(-1), rss.value_or(-1), zombies, misses, duplicates,
                        menu.empty() ? "menu ok" : ("menu failed at " + menu).c_str());
            std::fflush(stdout);
            // Tested before the figures are judged: those of an ended process would only add
            // misleading failures, or become the baseline.
            if (!alive(pid)) {
                failures.push_back("harnolt ended during the soak");
                break;
            }
            if (misses || duplicates)
                failures.push_back(at + std::to_string(misses) + " misses, " + std::to_string(duplicates) + " duplicates");
            if (!menu.empty()) failures.push_back(at + "menu failed at " + menu);
            if (zombies) failures.push_back(at + std::to_string(zombies) + " zombies");
            if (checkpoint == 1) {  // after warm-up
                // What the first batch allocates once and keeps is already in these figures, so it
                // does not pass for a leak.
                baseFds = fds;
                baseRss = rss;
            } else {
                // Any difference fails, fewer descriptors as well as more, and so does a count
                // that could be read only one of the two times.
                if (fds != baseFds)
                    failures.push_back(at + std::to_string(fds.value_or(-1)) + " descriptors, " +
                                       std::to_string(baseFds.value_or(-1)) + " after warm-up");
                // Measured against the first checkpoint, not the previous one, so slow growth adds
                // up. With a baseline of 20000 KiB and a slack of 5120, 25120 passes and 25121
                // fails. A missing reading is passed over here.
                if (rss && baseRss && *rss - *baseRss > rssSlack)
                    failures.push_back(at + "resident " + std::to_string(*rss) + " KiB, " + std::to_string(*baseRss) +
                                       " KiB after warm-up");
            }
        }
        const std::string closed = harnolt.closeFromMenu();
        std::printf("closed %s\n", closed.c_str());
        if (closed != "exit 0") failures.push_back("closing from the menu: " + closed);
    }
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        if (!entry.path().filename().string().starts_with("sanitizer")) continue;
        std::ifstream in(entry.path());
        std::cout << in.rdbuf();
        // The mere presence of a report fails the run, even if harnolt's exit status was 0.
        failures.push_back("sanitizer report " + entry.path().filename().string());
    }
    // Without the keep option too, a failed run keeps its folder, with harnolt.log and the
    // sanitizer reports.
    if (!failures.empty()) work.keep();
    for (const std::string& failure : failures) std::printf("soak: FAILED: %s\n", failure.c_str());
    if (failures.empty()) std::printf("soak: passed\n");
    return failures.empty() ? 0 : 1;
}

}  // namespace bench
