// libFuzzer target for the scan of one key through a hive's index: any .reg text that reads is
// written as a hive is, indexed with a short stride (so that small hives have many entries and
// long keys), and every key of it, each in other case, and names beside them are looked up: the
// scan finds exactly the keys the tree has, with the tree's values, and never fails to read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix/hive_index.h"
#include "host/reg_text.h"
#include "host/text.h"

namespace {

constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";

// The paths of the tree's keys, in the order of a walk.
class Paths : public host::RegistryTree::Visitor {
public:
    std::vector<std::string> all;
    void enter(std::string_view name, const std::vector<host::RegistryTree::ValueView>&) override {
        stack_.push_back(stack_.empty() ? std::string() : stack_.back().empty() ? std::string(name)
                                                                               : stack_.back() + "\\" + std::string(name));
        all.push_back(stack_.back());
    }
    void leave() override { stack_.pop_back(); }

private:
    std::vector<std::string> stack_;
};

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = host::upperAscii(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::RegistryTree tree;
    try {
        host::mergeRegText(tree, std::string_view(reinterpret_cast<const char*>(data), size), kRoot);
    } catch (const host::RegTextError&) {
        return 0;
    }
    std::vector<std::size_t> keyLines;
    const std::string text = host::toRegText(tree, kRoot, keyLines);
    const int fd = memfd_create("hive", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
    host::posix::HiveIndex index;
    index.size = std::int64_t(text.size());
    index.entries = host::posix::indexEntries(keyLines, text.size(), 48);
    Paths paths;
    tree.walk(paths);
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < paths.all.size() && i < 64; ++i) {
        const std::string& path = paths.all[i];
        for (std::string variant : {path, upper(path), path + "_", path.empty() ? std::string("~") : path + "\\~", path + "\\"})
            asked.push_back(variant);
    }
    for (const std::string& path : asked) {
        std::string section;
        const host::posix::KeyScan found = host::posix::scanForKey(fd, index, kRoot, path, section);
        if (found == host::posix::KeyScan::Unknown) std::abort();
        host::RegistryTree key;
        if (found == host::posix::KeyScan::Found) {
            try {
                host::mergeRegText(key, section, kRoot);
            } catch (const host::RegTextError&) {
                std::abort();
            }
        }
        if (key.keyExists(path) != tree.keyExists(path)) std::abort();
        if (key.valueNames(path) != tree.valueNames(path)) std::abort();
        for (const std::string& name : tree.valueNames(path))
            if (key.value(path, name) != tree.value(path, name)) std::abort();
    }
    close(fd);
    return 0;
}
