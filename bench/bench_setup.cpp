/*
 * Runs outside tools, sets up a throwaway harnolt installation, reads the command line and turns
 * figures into text for the measurements. Tool runs build on each other: installHarnolt goes
 * through prefixTool, which goes through capture, which collects the output in a temporary file.
 * Installing comes before asking for the launcher's path, since the answer depends on the prefix
 * just made. Failures that end a measurement are thrown as std::runtime_error, which main reports
 * and turns into an exit status.
 */
#include "bench_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/x11/testing/process.h"

namespace bench {

bool Programs::has(const std::string& name) const { return access(path(name).c_str(), X_OK) == 0; }

Scratch::Scratch(const std::string& name, bool keep) : keep_(keep) {
    // mkdtemp needs the six X's at the end and overwrites them in place, so the pattern must be a
    // writable string and holds the real name afterwards.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

Scratch::~Scratch() {
    if (keep_) {
        log("scratch folder kept: " + path_);
        return;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

int capture(const std::vector<std::string>& argv, std::string* output) {
    static int runs = 0;
    // The process id keeps simultaneous benchmarks apart and the counter keeps the calls of one
    // process apart. The counter is a plain static, so calls must not overlap between threads.
    const std::string file = std::filesystem::temp_directory_path().string() + "/harnolt-bench-output-" +
                             std::to_string(getpid()) + "-" + std::to_string(++runs);
    host::x11::testing::Process tool(argv, {}, file);
    const std::optional<int> status = tool.waitExit(600000);
    if (output) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    std::filesystem::remove(file);
    // -1 stands for no exit status within the limit, so callers that compare with 0 treat a
    // timeout as a failure.
    return status.value_or(-1);
}

int prefixTool(const Programs& programs, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv{programs.path("harnolt-prefix")};
    argv.insert(argv.end(), args.begin(), args.end());
    return capture(argv, output);
}

Installed installHarnolt(const Programs& programs, const std::string& folder, const std::string& browser) {
    for (const char* name : {"harnolt", "harnolt-prefix"})
        if (!programs.has(name)) throw std::runtime_error(std::string(name) + " is not built in " + programs.folder);
    // install copies harnolt and harnuninst from one folder; the launcher never runs the second.
    const std::string stage = folder + "/stage";
    // The folder must not have been used for an install before: create_symlink throws when the
    // link exists. The programs' folder must be absolute, as main makes it, because a relative
    // link target would be resolved from the stage folder.
    std::filesystem::create_directories(stage);
    std::filesystem::create_symlink(programs.path("harnolt"), stage + "/harnolt");
    if (programs.has("harnuninst")) std::filesystem::create_symlink(programs.path("harnuninst"), stage + "/harnuninst");
    else std::ofstream(stage + "/harnuninst").close();
    Installed installed;
    installed.prefix = folder + "/prefix";
    installed.environment = {"HARNOLT_PREFIX=" + installed.prefix, "XDG_CONFIG_HOME=" + folder + "/config",
                             "XDG_DATA_HOME=" + folder + "/data"};
    // --browser stores "Z:\...\harnolt-recorder" "%1" as the http open command.
    if (prefixTool(programs, {"--prefix", installed.prefix, "install", "--from", stage, "--browser", browser,
                              "--no-autostart"}) != 0)
        throw std::runtime_error("harnolt-prefix install failed");
    std::string exe;
    prefixTool(programs, {"--prefix", installed.prefix, "path", "C:\\Windows\\harnolt.exe"}, &exe);
    // Strips the trailing newlines. If nothing else was printed, find_last_not_of gives npos, npos
    // + 1 wraps to 0 and the whole string is erased.
    exe.erase(exe.find_last_not_of("\n") + 1);
    installed.command = {exe};
    return installed;
}

std::string Options::one(const std::string& name, const std::string& otherwise) const {
    const auto found = values.find(name);
    // The last value wins when an option is repeated; an option present without values counts as
    // absent here.
    return found == values.end() || found->second.empty() ? otherwise : found->second.back();
}

int Options::number(const std::string& name, int otherwise) const {
    const std::string text = one(name, "");
    // Text that does not begin with a number makes std::stoi throw.
    return text.empty() ? otherwise : std::stoi(text);
}

std::vector<std::string> Options::all(const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

Options parseOptions(int argc, char** argv, const std::vector<std::string>& flags, const std::map<std::string, int>& counts) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.starts_with("--")) throw std::runtime_error("unexpected argument: " + word);
        const std::string name = word.substr(2);
        // Indexing creates the entry even for a word without values, which is what Options::flag
        // looks for. A repeated option appends to the same list, so several --note texts all
        // survive.
        auto& values = options.values[name];
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) continue;
        const int count = counts.count(name) ? counts.at(name) : 1;
        // A count of 0 takes every word up to the next option.
        for (int taken = 0; i + 1 < argc && (count == 0 ? !std::string(argv[i + 1]).starts_with("--") : taken < count); ++taken)
            values.push_back(argv[++i]);
        if (count > 0 && int(values.size()) % count != 0) throw std::runtime_error("--" + name + " needs a value");
    }
    return options;
}

// Takes a copy so that sorting leaves the caller's order alone. There must be at least one value:
// an even count, 0 included, reads the two middle elements.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The nearest-rank percentile.
double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const long rank = std::lround(fraction * double(values.size()) + 0.5) - 1;
    // The clamp keeps the ends in range: with 10 values, a fraction of 1 gives rank 10, which
    // becomes 9, the last index. The values must not be empty.
    return values[std::size_t(std::clamp<long>(rank, 0, long(values.size()) - 1))];
}

std::string fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string shellQuoted(const std::string& word) {
    // An empty word has to be quoted too, or it would vanish from the command line.
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%") ==
                             std::string::npos)
        return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, the quote is
    // added in double quotes, and the quoting is reopened: it's becomes 'it'"'"'s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
    return quoted + "'";
}

// The formatted text must fit in 63 characters, since strftime leaves the buffer unspecified when
// it does not.
std::string utcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    char text[64];
    std::strftime(text, sizeof text, format, std::gmtime(&now));
    return text;
}

void log(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace bench
