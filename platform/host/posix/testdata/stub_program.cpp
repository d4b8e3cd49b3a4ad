// A stand-in program for process tests. With HARNOLT_STUB_RECORD set it writes what it got
// (arguments, working directory, session, open descriptors, HARNOLT_STUB_VALUE, HARNOLT_PREFIX) to that file, made
// whole by a rename so a reader sees all or nothing; with HARNOLT_STUB_RECORD_DIR set, to a file
// named by its process id in that folder, for tests that start several. With the argument
// "--pause" it then waits until it is killed.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string recordPath;
    if (const char* file = std::getenv("HARNOLT_STUB_RECORD")) recordPath = file;
    if (const char* dir = std::getenv("HARNOLT_STUB_RECORD_DIR")) recordPath = std::string(dir) + "/" + std::to_string(getpid());
    const char* record = recordPath.empty() ? nullptr : recordPath.c_str();
    bool pause = false;
    if (record) {
        std::string text;
        for (int i = 0; i < argc; ++i) {
            text += std::string("arg=") + argv[i] + "\n";
            if (std::strcmp(argv[i], "--pause") == 0) pause = true;
        }
        char cwd[4096] = "";
        if (getcwd(cwd, sizeof cwd)) text += std::string("cwd=") + cwd + "\n";
        text += std::string("own-session=") + (getsid(0) == getpid() ? "yes" : "no") + "\n";
        if (const char* value = std::getenv("HARNOLT_STUB_VALUE")) text += std::string("value=") + value + "\n";
        if (const char* prefix = std::getenv("HARNOLT_PREFIX")) text += std::string("prefix=") + prefix + "\n";
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
                text += std::string("fd=") + entry->d_name + "\n";
            }
            closedir(dir);
        }
        std::string temp = std::string(record) + ".part-" + std::to_string(getpid());
        if (FILE* out = std::fopen(temp.c_str(), "w")) {
            std::fputs(text.c_str(), out);
            std::fclose(out);
            std::rename(temp.c_str(), record);
        }
    }
    if (pause)
        for (;;) ::pause();
    return 0;
}
