// For tests: a prefix in a fresh temporary folder, removed with everything in it at the end, and
// small file helpers.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern "C" char** environ;

namespace host::posix::test {

class TempFolder {
public:
    // inMemory: on /dev/shm when there is one, for tests that store thousands of changes and
    // test their order, not the disk's speed at fsync.
    explicit TempFolder(bool inMemory = false) {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        if (inMemory && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        std::string pattern = (base / "harnolt-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
}

inline void copyExecutable(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
}

// What a wait wakes on to look at its condition again: a change in one of these folders
// (inotify) or the end of one of these processes (pidfd). What sends no event (a lock, /proc, a
// thread's flag) is looked at again after kTurnMillis.
struct WakeOn {
    std::vector<std::string> folders;
    std::vector<pid_t> processes;
    static WakeOn changeIn(const std::string& folder) { return {{folder}, {}}; }
    static WakeOn endOf(pid_t process) { return {{}, {process}}; }
};
constexpr int kTurnMillis = 10;

// Waits for a condition another process brings about; false when it did not come in time.
inline bool waitFor(const std::function<bool()>& condition, const WakeOn& wakeOn = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::vector<pollfd> sources;
    // Opened only when asked for: a condition may count this process's descriptors.
    const int changes = wakeOn.folders.empty() ? -1 : inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const std::string& folder : wakeOn.folders)
        inotify_add_watch(changes, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_DELETE);
    sources.push_back({changes, POLLIN, 0});
    for (pid_t pid : wakeOn.processes) sources.push_back({int(syscall(SYS_pidfd_open, pid, 0)), POLLIN, 0});
    const auto end = std::chrono::steady_clock::now() + limit;
    bool met = false;
    while (!(met = condition())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        poll(sources.data(), sources.size(), int(std::min<long long>(left.count(), kTurnMillis)));
        char events[4096];
        while (changes >= 0 && read(changes, events, sizeof events) > 0) {
        }
        // A process that ended stays readable: from then on its condition is only looked at in turns.
        for (std::size_t i = 1; i < sources.size(); ++i)
            if (sources[i].fd >= 0 && (sources[i].revents & POLLIN)) {
                close(sources[i].fd);
                sources[i].fd = -1;
            }
    }
    for (const pollfd& source : sources)
        if (source.fd >= 0) close(source.fd);
    return met;
}

// Runs a program with these arguments (the first names it), its output thrown away, and answers
// its exit status (-1 when it did not start or did not exit).
inline int runAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace host::posix::test
