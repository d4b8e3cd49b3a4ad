// What the benchmark, the soak run and the prefix measurement share: the build tree's programs,
// a scratch folder, harnolt installed in a fresh prefix with harnolt-recorder as its browser, and
// small helpers for figures and arguments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Programs {
    std::string folder;  // the build tree's bin/: harnolt, harnuninst, harnolt-prefix, harnolt-recorder, harnolt-floor
    std::string path(const std::string& name) const { return folder + "/" + name; }
    bool has(const std::string& name) const;
};

// A temporary folder, removed at the end unless kept.
class Scratch {
public:
    explicit Scratch(const std::string& name, bool keep);
    ~Scratch();
    const std::string& path() const { return path_; }
    void keep() { keep_ = true; }  // for a failed run's logs

private:
    std::string path_;
    bool keep_;
};

struct Installed {
    std::vector<std::string> command;      // harnolt.exe in the prefix
    std::vector<std::string> environment;  // HARNOLT_PREFIX and XDG folders
    std::string prefix;
};

// harnolt-prefix install into FOLDER/prefix, with this host path as the browser; throws on failure.
Installed installHarnolt(const Programs& programs, const std::string& folder, const std::string& browser);
// Runs a program to its end (at most ten minutes); its exit status and, when asked, its output.
int capture(const std::vector<std::string>& argv, std::string* output = nullptr);
// Runs harnolt-prefix with these arguments; its exit status and, when asked, its output.
int prefixTool(const Programs& programs, const std::vector<std::string>& args, std::string* output = nullptr);

// The command line's "--name value..." options; positional words are an error.
struct Options {
    std::map<std::string, std::vector<std::string>> values;
    std::string one(const std::string& name, const std::string& otherwise) const;
    int number(const std::string& name, int otherwise) const;
    std::vector<std::string> all(const std::string& name) const;
    bool flag(const std::string& name) const { return values.count(name) != 0; }
};
// flags take no value; counts says how many values a multi-value option takes (else one).
Options parseOptions(int argc, char** argv, const std::vector<std::string>& flags,
                     const std::map<std::string, int>& counts = {});

double median(std::vector<double> values);
double percentile(std::vector<double> values, double fraction);
std::string fixed(double value, int digits);
std::string shellQuoted(const std::string& word);
std::string utcNow(const char* format);
void log(const std::string& text);

}  // namespace bench
