#include "host/posix/posix_machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/posix/prefix.h"
#include "host/posix/test_prefix.h"

namespace host::posix {
namespace {

using test::readFile;
using test::writeFile;

class HiveOnDisk : public ::testing::Test {
protected:
    test::TempFolder folder{true};
    std::string prefix = folder.path() + "/prefix";
    std::string systemHive = systemHivePath(prefix);
    std::string userHive = userHivePath(prefix);

    std::optional<RegistryValue> read(PosixMachine& machine, Hive hive, const char* key, const char* name,
                                      RegistryStatus expected = RegistryStatus::Ok) {
        std::optional<RegistryValue> found;
        EXPECT_EQ(machine.readRegistry(hive, [&](const RegistryTree& t) { found = t.value(key, name); }), expected);
        return found;
    }

    RegistryStatus set(PosixMachine& machine, Hive hive, const char* key, const std::string& name, RegistryValue v) {
        return machine.updateRegistry(hive, [&](RegistryTree& t) { return t.createKey(key) && t.setValue(key, name, v); });
    }
};

TEST_F(HiveOnDisk, ANewPrefixHasItsPartsEmpty) {
    PosixMachine machine(prefix);
    for (const std::string& hive : {systemHive, userHive})
        EXPECT_EQ(readFile(hive), "Windows Registry Editor Version 5.00\n");
    EXPECT_TRUE(std::filesystem::is_directory(prefix + "/drive_c/windows"));
    EXPECT_FALSE(readSetting(prefix, "restart-command"));
    EXPECT_EQ(machine.windowsDirectory(), "C:\\Windows");
    machine.readRegistry(Hive::LocalMachine, [](const RegistryTree& t) { EXPECT_EQ(t.subkeyCount(""), 0u); });
}

TEST_F(HiveOnDisk, ReadsAPersonsExportAndWritesItsOwnFormOnlyOnChange) {
    createPrefix(prefix);
    std::string wide = "\xFF\xFE";
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                              "\"Harnolt\"=\"C:\\\\Windows\\\\harnolt.exe\"\r\n"
                              "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n")) {
        wide += c;
        wide += '\0';
    }
    writeFile(userHive, wide);
    PosixMachine machine(prefix);
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    EXPECT_EQ(read(machine, Hive::CurrentUser, run, "harnolt"), regString("C:\\Windows\\harnolt.exe"));
    EXPECT_EQ(read(machine, Hive::CurrentUser, run, "Path"), regString("%A%", 2));

    // Nothing changed: the person's file stays as it is.
    EXPECT_EQ(machine.updateRegistry(Hive::CurrentUser, [](RegistryTree&) { return false; }), RegistryStatus::Ok);
    EXPECT_EQ(set(machine, Hive::CurrentUser, run, "Harnolt", regString("C:\\Windows\\harnolt.exe")), RegistryStatus::Ok);
    EXPECT_EQ(readFile(userHive), wide);

    EXPECT_EQ(set(machine, Hive::CurrentUser, run, "Other", regDword(5)), RegistryStatus::Ok);
    EXPECT_EQ(readFile(userHive),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Microsoft]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
              "\"Harnolt\"=\"C:\\\\Windows\\\\harnolt.exe\"\n\"Path\"=hex(2):25,00,41,00,25,00,00,00\n\"Other\"=dword:00000005\n");
    EXPECT_FALSE(std::filesystem::exists(userHive + ".tmp-")) << "no temporary left";
}

TEST_F(HiveOnDisk, AnOpenSeesAnotherProcessesChange) {
    PosixMachine reader(prefix);
    PosixMachine writer(prefix);
    EXPECT_FALSE(read(reader, Hive::LocalMachine, "K", "v"));
    for (std::uint32_t i = 1; i <= 20; ++i) {
        // Same size and, within a clock tick, the same time: the generation tells them apart.
        ASSERT_EQ(set(writer, Hive::LocalMachine, "K", "v", regDword(i)), RegistryStatus::Ok);
        EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regDword(i));
    }
    // A person's edit by hand is seen too.
    writeFile(systemHive, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"by hand\"\n");
    EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regString("by hand"));
}

std::uint32_t dwordOf(const std::optional<RegistryValue>& v) {
    return v && v->data.size() == 4 ? v->data[0] | v->data[1] << 8 | v->data[2] << 16 | std::uint32_t(v->data[3]) << 24 : 0;
}

TEST_F(HiveOnDisk, AnOpenSeesAChangeEvenWhenTheFileLooksTheSame) {
    // A rename may reuse the old file's inode within one tick of the file system's clock: the
    // same inode, size and time hold other text. Made here by hand: the new text is put into the
    // old inode, its time set back.
    PosixMachine reader(prefix);
    PosixMachine writer(prefix);
    ASSERT_EQ(set(writer, Hive::LocalMachine, "K", "v", regDword(1)), RegistryStatus::Ok);
    EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regDword(1));
    struct stat old {};
    ASSERT_EQ(stat(systemHive.c_str(), &old), 0);
    const std::string keep = prefix + "/old-inode";
    ASSERT_EQ(link(systemHive.c_str(), keep.c_str()), 0);

    ASSERT_EQ(set(writer, Hive::LocalMachine, "K", "v", regDword(2)), RegistryStatus::Ok);
    const std::string changed = readFile(systemHive);
    ASSERT_EQ(changed.size(), std::size_t(old.st_size));
    std::ofstream(keep, std::ios::binary | std::ios::in | std::ios::out) << changed;
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, keep.c_str(), times, 0), 0);
    ASSERT_EQ(rename(keep.c_str(), systemHive.c_str()), 0);
    struct stat now {};
    ASSERT_EQ(stat(systemHive.c_str(), &now), 0);
    ASSERT_TRUE(now.st_ino == old.st_ino && now.st_size == old.st_size && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec);

    EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regDword(2));
}

// Two children count, each its own value, all at once: each count is read from the hive, so a
// change lost to the other process's stale copy shows as a count short of the end.
TEST_F(HiveOnDisk, TwoProcessesChangingDifferentValuesLoseNothing) {
    createPrefix(prefix);
    constexpr std::uint32_t kChanges = 1000;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            PosixMachine machine(prefix);
            const std::string mine = c == 0 ? "first" : "second";
            for (std::uint32_t i = 0; i < kChanges; ++i) {
                RegistryStatus s = machine.updateRegistry(Hive::CurrentUser, [&](RegistryTree& t) {
                    return t.createKey("Counts") && t.setValue("Counts", mine, regDword(dwordOf(t.value("Counts", mine)) + 1));
                });
                if (s != RegistryStatus::Ok) _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PosixMachine machine(prefix);
    machine.readRegistry(Hive::CurrentUser, [&](const RegistryTree& t) {
        EXPECT_EQ(dwordOf(t.value("Counts", "first")), kChanges);
        EXPECT_EQ(dwordOf(t.value("Counts", "second")), kChanges);
    });
}

TEST_F(HiveOnDisk, AWriterKilledAtAnyInstantLeavesAWholeHive) {
    createPrefix(prefix);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(0, 2000);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PosixMachine machine(prefix);
            for (std::uint32_t i = 1;; ++i) {
                // Two values in one change, and a size that keeps changing: a torn or mixed file
                // shows as a mismatch or a parse error.
                machine.updateRegistry(Hive::LocalMachine, [&](RegistryTree& t) {
                    t.createKey("State");
                    std::uint32_t n = 0;
                    if (auto v = t.value("State", "n")) n = v->data[0] | v->data[1] << 8 | v->data[2] << 16;
                    t.setValue("State", "n", regDword(n + 1));
                    t.setValue("State", "copy", regString(std::to_string(n + 1)));
                    t.setValue("State", "padding", regBinary(std::vector<std::uint8_t>(i % 300, 7)));
                    return true;
                });
                if (i == 1 && ::write(started[1], "x", 1) != 1) _exit(1);
            }
        }
        close(started[1]);
        char byte;
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the writer never wrote";  // now it is in its loop
        close(started[0]);
        usleep(useconds_t(delay(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        PosixMachine machine(prefix);
        RegistryStatus status = machine.readRegistry(Hive::LocalMachine, [&](const RegistryTree& t) {
            auto n = t.value("State", "n");
            ASSERT_TRUE(n);
            int count = n->data[0] | n->data[1] << 8 | n->data[2] << 16;
            EXPECT_EQ(t.value("State", "copy"), regString(std::to_string(count)));
            EXPECT_GT(count, lastSeen);
            lastSeen = count;
        });
        ASSERT_EQ(status, RegistryStatus::Ok) << "round " << round << ": the hive is not whole";
    }
    EXPECT_GT(lastSeen, 0);
    // A killed writer's temporary goes with the next change.
    PosixMachine machine(prefix);
    ASSERT_EQ(set(machine, Hive::LocalMachine, "Done", "v", regDword(1)), RegistryStatus::Ok);
    for (const auto& entry : std::filesystem::directory_iterator(prefix))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(HiveOnDisk, ADamagedHiveIsNamedOnceRefusedAndNeverRewritten) {
    createPrefix(prefix);
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
    writeFile(systemHive, damaged);
    PosixMachine machine(prefix);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "x", RegistryStatus::Damaged));
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "x", RegistryStatus::Damaged));
    EXPECT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(1)), RegistryStatus::Damaged);
    EXPECT_EQ(machine.updateRegistry(Hive::LocalMachine, [](RegistryTree& t) { return t.deleteBranch("A"); }),
              RegistryStatus::Damaged);
    EXPECT_EQ(set(machine, Hive::CurrentUser, "B", "y", regDword(1)), RegistryStatus::Ok) << "the other hive works";
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(systemHive + ":4: bad dword value"), errors.find(systemHive)) << errors;
    EXPECT_NE(errors.find(systemHive + ":4:"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(readFile(systemHive), damaged);

    // Mended by hand, it works again.
    writeFile(systemHive, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:2\n");
    EXPECT_EQ(read(machine, Hive::LocalMachine, "A", "x"), regDword(2));
}

TEST_F(HiveOnDisk, AReadOnlyHiveReadsButRefusesChanges) {
    createPrefix(prefix);
    const std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:2\n";
    writeFile(systemHive, text, 0444);
    PosixMachine machine(prefix);
    EXPECT_FALSE(machine.mayWriteRegistry(Hive::LocalMachine));
    EXPECT_TRUE(machine.mayWriteRegistry(Hive::CurrentUser));
    EXPECT_EQ(read(machine, Hive::LocalMachine, "A", "x"), regDword(2));
    EXPECT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(3)), RegistryStatus::AccessDenied);
    EXPECT_EQ(readFile(systemHive), text);
}

TEST_F(HiveOnDisk, AChangeKeepsTheHivesPermissions) {
    createPrefix(prefix);
    chmod(systemHive.c_str(), 0600);
    PosixMachine machine(prefix);
    ASSERT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(3)), RegistryStatus::Ok);
    struct stat st {};
    ASSERT_EQ(stat(systemHive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HiveOnDisk, AChangeThatCannotBeStoredChangesNothing) {
    createPrefix(prefix);
    PosixMachine machine(prefix);
    ASSERT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(1)), RegistryStatus::Ok);
    const std::string before = readFile(systemHive);
    // A file size limit makes the temporary's write fail, whoever runs the test.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    RegistryStatus status = set(machine, Hive::LocalMachine, "A", "big", regBinary(std::vector<std::uint8_t>(8192)));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, RegistryStatus::StorageFailed);
    EXPECT_EQ(readFile(systemHive), before);
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "big"));
    for (const auto& entry : std::filesystem::directory_iterator(prefix))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace host::posix
