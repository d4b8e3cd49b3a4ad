// harnolt-bench: the measurements of bench/run, bench/soak and bench/prefix, which build it and
// call it; see hot_key_bench.cpp, soak.cpp and prefix_bench.cpp.
//
//   harnolt-bench run    --programs DIR [--output FILE] [--command TEXT] [--presses N] [--runs N]
//                        [--gap MIN_MS MAX_MS] [--idle-seconds N] [--only NAME...] [--note TEXT]... [--keep]
//   harnolt-bench soak   --programs DIR [--presses N] [--cycles N] [--checkpoints N] [--rss-slack-kib N] [--keep]
//   harnolt-bench prefix --programs DIR [--output FILE] [--command TEXT] [--idle-seconds N] [--runs N]
//                        [--parts rest,import,deep] [--note TEXT]... [--keep]
//
// DIR holds harnolt, harnuninst, harnolt-prefix, harnolt-recorder and harnolt-floor (a build
// tree's bin/). Exit status 0, else 1; 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "bench_setup.h"

namespace bench {
int runHotKeyBench(const Programs& programs, const Options& options, const std::string& command);
int runSoak(const Programs& programs, const Options& options);
int runPrefixBench(const Programs& programs, const Options& options, const std::string& command);
void storeSection(const std::string& path, const std::string& heading, const std::string& text);
}  // namespace bench

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: harnolt-bench run|soak|prefix --programs DIR [options]\n");
        return 2;
    }
    const std::string what = argv[1];
    bench::Options options;
    try {
        options = bench::parseOptions(argc - 2, argv + 2, {"keep"}, {{"gap", 2}, {"only", 0}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harnolt-bench: %s\n", e.what());
        return 2;
    }
    const bench::Programs programs{std::filesystem::absolute(options.one("programs", ".")).string()};
    const std::string command = options.one("command", "harnolt-bench " + what);
    try {
        if (what == "run") return bench::runHotKeyBench(programs, options, command);
        if (what == "soak") return bench::runSoak(programs, options);
        if (what == "prefix") return bench::runPrefixBench(programs, options, command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harnolt-bench %s: %s\n", what.c_str(), e.what());
        return 1;
    }
    std::fprintf(stderr, "harnolt-bench: no such measurement: %s\n", what.c_str());
    return 2;
}
