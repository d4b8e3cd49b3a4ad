#include "host/posix/posix_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <malloc.h>
#include <thread>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/posix/hive_file.h"
#include "host/posix/prefix.h"
#include "host/posix/test_prefix.h"
#include "host/reg_text.h"

namespace host::posix {
namespace {

using test::readFile;
using test::writeFile;

// GoogleTest builds a new fixture for each test, so no hive, lock file or cached tree passes from
// one test to the next. The prefix is only named here, not made: a test calls createPrefix or lets
// the PosixMachine constructor make what is missing.
class HiveOnDisk : public ::testing::Test {
protected:
    // Must stay declared first: the paths below are initialized from it in declaration order.
    test::TempFolder folder{true};
    std::string prefix = folder.path() + "/prefix";
    std::string systemHive = systemHivePath(prefix);
    std::string userHive = userHivePath(prefix);

    // An empty result can mean a missing value or a refused hive, since HiveFile::load's failure
    // keeps the reader from being called. The expected status tells the two apart.
    std::optional<RegistryValue> read(PosixMachine& machine, Hive hive, const char* key, const char* name,
                                      RegistryStatus expected = RegistryStatus::Ok) {
        std::optional<RegistryValue> found;
        // The value is taken out inside the callback because the tree is only lent to it;
        // HiveFile::read may drop a large tree as soon as the reader returns.
        EXPECT_EQ(machine.readRegistry(hive, [&](const RegistryTree& t) { found = t.value(key, name); }), expected);
        return found;
    }

    RegistryStatus set(PosixMachine& machine, Hive hive, const char* key, const std::string& name, RegistryValue v) {
        // If the lambda returns false, HiveFile::applyChange writes nothing and still reports Ok.
        // An Ok from here therefore does not prove that a value was stored, and tests read it back
        // or compare the file.
        return machine.updateRegistry(hive, [&](RegistryTree& t) { return t.createKey(key) && t.setValue(key, name, v); });
    }
};

// Each hive holds only the Software key, which every Windows-like computer has in both.
TEST_F(HiveOnDisk, ANewPrefixHasItsPartsEmptyButForTheSoftwareKeys) {
    PosixMachine machine(prefix);
    EXPECT_EQ(readFile(systemHive), "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
    EXPECT_EQ(readFile(userHive), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n");
    EXPECT_TRUE(std::filesystem::is_directory(prefix + "/drive_c/windows"));
    EXPECT_FALSE(readSetting(prefix, "restart-command"));
    EXPECT_EQ(machine.windowsDirectory(), "C:\\Windows");
    machine.readRegistry(Hive::LocalMachine, [](const RegistryTree& t) { EXPECT_EQ(t.subkeyCount(""), 1u); });
}

TEST_F(HiveOnDisk, ReadsAPersonsExportAndWritesItsOwnFormOnlyOnChange) {
    createPrefix(prefix);
    // The byte order mark of UTF-16LE. The loop below adds a zero byte after each character, which
    // is a correct encoding as long as the text stays ASCII.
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
    // Asked for in lower case though the file says "Harnolt": value names are matched without
    // regard to case.
    EXPECT_EQ(read(machine, Hive::CurrentUser, run, "harnolt"), regString("C:\\Windows\\harnolt.exe"));
    // The bytes pair up, low byte first, as 0x0025, 0x0041, 0x0025 and a terminating 0, which is
    // "%A%"; the 2 in hex(2) is the value's type and must survive the reading.
    EXPECT_EQ(read(machine, Hive::CurrentUser, run, "Path"), regString("%A%", 2));

    // Nothing changed: the person's file stays as it is.
    EXPECT_EQ(machine.updateRegistry(Hive::CurrentUser, [](RegistryTree&) { return false; }), RegistryStatus::Ok);
    // This callback does set a value, but the same one. The changed copy equals the loaded tree,
    // so applyChange returns before writing, and the UTF-16 bytes checked next are untouched.
    EXPECT_EQ(set(machine, Hive::CurrentUser, run, "Harnolt", regString("C:\\Windows\\harnolt.exe")), RegistryStatus::Ok);
    EXPECT_EQ(readFile(userHive), wide);

    // One real change rewrites the whole file: narrow text, plain newlines, a line for each parent
    // key, the old values in their order and the new one last.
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
    // This first read fills the reader's cache. Without it the reads below would load the file for
    // the first time and could not show that a stale tree is noticed.
    EXPECT_FALSE(read(reader, Hive::LocalMachine, "K", "v"));
    for (std::uint32_t i = 1; i <= 20; ++i) {
        // Same size and, within a clock tick, the same time: the generation tells them apart.
        ASSERT_EQ(set(writer, Hive::LocalMachine, "K", "v", regDword(i)), RegistryStatus::Ok);
        EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regDword(i));
    }
    // A person's edit by hand is seen too.
    writeFile(systemHive, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"by hand\"\n");
    // A hand edit does not raise the generation in the lock file. Here the file's own stamp must
    // differ, and its size does: 46 bytes now against 80 for the last dword form.
    EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regString("by hand"));
}

// Puts the four bytes together low byte first: E8 03 00 00 gives 1000. A missing value or one of
// another length counts as 0, which lets a counter start without being created first. The top byte
// is widened before its shift so that it cannot run into an int's sign bit.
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
    // A second name keeps the old inode alive when the writer renames its new file over the hive;
    // otherwise there would be nothing to put back.
    ASSERT_EQ(link(systemHive.c_str(), keep.c_str()), 0);

    ASSERT_EQ(set(writer, Hive::LocalMachine, "K", "v", regDword(2)), RegistryStatus::Ok);
    const std::string changed = readFile(systemHive);
    // Both texts hold a dword of eight hex digits, so the sizes agree; the forgery below depends
    // on it.
    ASSERT_EQ(changed.size(), std::size_t(old.st_size));
    // Opening with in and out does not truncate or replace the file, so the inode stays. The
    // stream is a temporary that closes at the end of this statement, so its flush cannot move the
    // time again after utimensat has set it back.
    std::ofstream(keep, std::ios::binary | std::ios::in | std::ios::out) << changed;
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, keep.c_str(), times, 0), 0);
    ASSERT_EQ(rename(keep.c_str(), systemHive.c_str()), 0);
    struct stat now {};
    ASSERT_EQ(stat(systemHive.c_str(), &now), 0);
    // Confirms that the forgery worked. If one of these differed, the read below could succeed
    // without the generation being compared at all.
    ASSERT_TRUE(now.st_ino == old.st_ino && now.st_size == old.st_size && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec);

    // The reader's stamp now matches in all but the generation, which the writer's second change
    // raised by one.
    EXPECT_EQ(read(reader, Hive::LocalMachine, "K", "v"), regDword(2));
}

// Two children count, each its own value, all at once: each count is read from the hive, so a
// change lost to the other process's stale copy shows as a count short of the end.
TEST_F(HiveOnDisk, TwoProcessesChangingDifferentValuesLoseNothing) {
    // Made before the fork, so that both children begin with the same existing hives.
    createPrefix(prefix);
    constexpr std::uint32_t kChanges = 1000;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // Made in the child, so that neither cached trees nor open lock descriptors are shared
            // with the other one. An flock belongs to the open file description, which a fork
            // would share.
            PosixMachine machine(prefix);
            const std::string mine = c == 0 ? "first" : "second";
            for (std::uint32_t i = 0; i < kChanges; ++i) {
                RegistryStatus s = machine.updateRegistry(Hive::CurrentUser, [&](RegistryTree& t) {
                    // Reading and adding happen in one callback, on a tree loaded under the
                    // exclusive lock. If a writer worked on a stale copy, it would put the other's
                    // count back, say from 42 to 41, and that count would end below 1000.
                    return t.createKey("Counts") && t.setValue("Counts", mine, regDword(dwordOf(t.value("Counts", mine)) + 1));
                });
                if (s != RegistryStatus::Ok) _exit(1);
            }
            // _exit skips destructors and the test framework's own ending, which belong to the
            // parent; the child must not clean up the fixture it inherited.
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
    // A fixed seed repeats the same delays in every run, though where in a write the kill lands
    // still depends on scheduling.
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
                    // Three bytes are enough while the count stays below 2^24. The count continues
                    // from the stored hive, so it keeps growing across rounds and children.
                    if (auto v = t.value("State", "n")) n = v->data[0] | v->data[1] << 8 | v->data[2] << 16;
                    t.setValue("State", "n", regDword(n + 1));
                    t.setValue("State", "copy", regString(std::to_string(n + 1)));
                    t.setValue("State", "padding", regBinary(std::vector<std::uint8_t>(i % 300, 7)));
                    return true;
                });
                // Sent after the first change has returned, so the parent knows that State exists
                // and that this child has raised the count at least once.
                if (i == 1 && ::write(started[1], "x", 1) != 1) _exit(1);
            }
        }
        // The parent gives up its copy of the write end; otherwise its read would wait forever if
        // the child died before writing, instead of returning 0.
        close(started[1]);
        char byte;
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the writer never wrote";  // now it is in its loop
        close(started[0]);
        usleep(useconds_t(delay(random)));
        kill(child, SIGKILL);
        // Waiting for the child makes sure that its descriptors are closed, and with them its
        // locks released, before the hive is read.
        waitpid(child, nullptr, 0);

        PosixMachine machine(prefix);
        RegistryStatus status = machine.readRegistry(Hive::LocalMachine, [&](const RegistryTree& t) {
            auto n = t.value("State", "n");
            // Inside a lambda a failed ASSERT leaves just the lambda, so the status is asserted
            // separately after the call.
            ASSERT_TRUE(n);
            int count = n->data[0] | n->data[1] << 8 | n->data[2] << 16;
            EXPECT_EQ(t.value("State", "copy"), regString(std::to_string(count)));
            // Strictly greater, since each child completes a change before it may be killed: a
            // count that stood still would mean that a stored change was lost.
            EXPECT_GT(count, lastSeen);
            lastSeen = count;
        });
        ASSERT_EQ(status, RegistryStatus::Ok) << "round " << round << ": the hive is not whole";
    }
    EXPECT_GT(lastSeen, 0);
    // A killed writer's temporary goes with the next change.
    PosixMachine machine(prefix);
    // It has to be a real change: applyChange clears old temporaries only after it has found that
    // the tree differs, so a no-op would leave them.
    ASSERT_EQ(set(machine, Hive::LocalMachine, "Done", "v", regDword(1)), RegistryStatus::Ok);
    for (const auto& entry : std::filesystem::directory_iterator(prefix))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(HiveOnDisk, ADamagedHiveIsNamedOnceRefusedAndNeverRewritten) {
    createPrefix(prefix);
    // The bad dword is on the fourth line, after the header, an empty line and the key, hence the
    // ":4" expected in the message.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
    writeFile(systemHive, damaged);
    PosixMachine machine(prefix);
    testing::internal::CaptureStderr();
    // Two reads and two changes meet the same damaged state. HiveFile::refuse remembers the stamp
    // it has reported, so the four calls together must give one line.
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "x", RegistryStatus::Damaged));
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "x", RegistryStatus::Damaged));
    EXPECT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(1)), RegistryStatus::Damaged);
    EXPECT_EQ(machine.updateRegistry(Hive::LocalMachine, [](RegistryTree& t) { return t.deleteBranch("A"); }),
              RegistryStatus::Damaged);
    EXPECT_EQ(set(machine, Hive::CurrentUser, "B", "y", regDword(1)), RegistryStatus::Ok) << "the other hive works";
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(systemHive + ":4: bad dword value"), errors.find(systemHive)) << errors;
    // Needed beside the comparison above: if the path were not mentioned at all, both searches
    // would return npos and compare equal.
    EXPECT_NE(errors.find(systemHive + ":4:"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(readFile(systemHive), damaged);

    // Mended by hand, it works again.
    writeFile(systemHive, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:2\n");
    // The edit gives the file another stamp, so load parses it again and clears the damaged mark;
    // no new machine is needed.
    EXPECT_EQ(read(machine, Hive::LocalMachine, "A", "x"), regDword(2));
}

TEST_F(HiveOnDisk, AReadOnlyHiveReadsButRefusesChanges) {
    createPrefix(prefix);
    const std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:2\n";
    writeFile(systemHive, text, 0444);
    PosixMachine machine(prefix);
    // mayWrite looks at the owner's write bit rather than trying an open, so the answer is the
    // same for a user whom the modes do not stop.
    EXPECT_FALSE(machine.mayWriteRegistry(Hive::LocalMachine));
    EXPECT_TRUE(machine.mayWriteRegistry(Hive::CurrentUser));
    EXPECT_EQ(read(machine, Hive::LocalMachine, "A", "x"), regDword(2));
    // The hive loads well, then applyChange stops at mayWrite, before the callback is run.
    EXPECT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(3)), RegistryStatus::AccessDenied);
    EXPECT_EQ(readFile(systemHive), text);
}

TEST_F(HiveOnDisk, AChangeKeepsTheHivesPermissions) {
    createPrefix(prefix);
    chmod(systemHive.c_str(), 0600);
    PosixMachine machine(prefix);
    // A change puts a new file in the hive's place, so the mode survives only because
    // HiveFile::write copies the old file's bits to the temporary before the rename.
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
    // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored, it
    // leaves the write to fail with an error, which statusOf turns into StorageFailed.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered, so it can be raised again without privileges. The existing
    // small hive fits in 4096 bytes; the new text does not, as 8192 bytes need at least 16384 hex
    // digits.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    RegistryStatus status = set(machine, Hive::LocalMachine, "A", "big", regBinary(std::vector<std::uint8_t>(8192)));
    // The limit holds for the whole process, so it is lifted before the checks below, whose output
    // may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, RegistryStatus::StorageFailed);
    EXPECT_EQ(readFile(systemHive), before);
    // The cached tree must be as unchanged as the file: applyChange works on a copy and moves it
    // into place only after a successful write.
    EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "big"));
    for (const auto& entry : std::filesystem::directory_iterator(prefix))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The limit a hive is read with holds when it is written too: a hive that could not be read again
// would fail every later call on it. A small limit stands in for 256 MiB.
TEST_F(HiveOnDisk, AChangeThatWouldMakeTheHiveTooLargeIsRefusedAndTheOldFileKept) {
    createPrefix(prefix);
    RegistryTree small;
    small.createKey("A");
    small.setValue("A", "x", regDword(1));
    const std::size_t smallText = toRegText(small, "HKEY_LOCAL_MACHINE").size();
    constexpr off_t kLimit = 4096;
    // The text of a tree with one string value of n bytes added to `small`.
    auto withString = [&](std::size_t n) {
        RegistryTree t = small;
        t.setValue("A", "s", regString(std::string(n, 'z')));
        return toRegText(t, "HKEY_LOCAL_MACHINE").size();
    };
    const std::size_t fits = kLimit - (withString(0) - smallText) - smallText;  // brings it to the limit
    ASSERT_EQ(withString(fits), std::size_t(kLimit));
    const struct {
        std::size_t bytes;
        RegistryStatus status;
    } cases[] = {{fits + 1, RegistryStatus::StorageFailed}, {fits, RegistryStatus::Ok}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        HiveFile hive(systemHive, "HKEY_LOCAL_MACHINE", kLimit);
        ASSERT_EQ(hive.update([&](RegistryTree& t) { t = small; return true; }), RegistryStatus::Ok);
        struct stat before {};
        ASSERT_EQ(stat(systemHive.c_str(), &before), 0);
        const std::string oldText = readFile(systemHive);
        testing::internal::CaptureStderr();
        EXPECT_EQ(hive.update([&](RegistryTree& t) { return t.setValue("A", "s", regString(std::string(c.bytes, 'z'))); }),
                  c.status);
        const std::string errors = testing::internal::GetCapturedStderr();
        std::optional<RegistryValue> stored;
        HiveFile again(systemHive, "HKEY_LOCAL_MACHINE", kLimit);
        EXPECT_EQ(again.read([&](const RegistryTree& t) { stored = t.value("A", "s"); }), RegistryStatus::Ok);
        if (c.status == RegistryStatus::Ok) {
            EXPECT_EQ(stored, regString(std::string(c.bytes, 'z')));
            EXPECT_EQ(errors, "");
            continue;
        }
        EXPECT_FALSE(stored);
        EXPECT_EQ(readFile(systemHive), oldText);
        struct stat after {};
        ASSERT_EQ(stat(systemHive.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_NE(errors.find(systemHive + ": the change would make it larger than 4096 bytes"), std::string::npos)
            << errors;
        EXPECT_EQ(hive.update([&](RegistryTree& t) { return t.setValue("A", "y", regDword(2)); }), RegistryStatus::Ok)
            << "a change within the limit goes on";
        for (const auto& entry : std::filesystem::directory_iterator(prefix))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// Whether a thread of this process waits for an flock: /proc/locks shows a waiter as "->".
bool someoneWaitsForAnFlock() {
    std::ifstream locks("/proc/locks");
    // The spaces around the number keep a process id such as 42 from matching inside 1423.
    const std::string pid = " " + std::to_string(getpid()) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(pid) != std::string::npos)
            return true;
    return false;
}

TEST_F(HiveOnDisk, AChangeHoldsTheHiveEvenWhenItsLockFileIsDeleted) {
    createPrefix(prefix);
    // Two machines in one process are enough here: flock conflicts between separately opened
    // descriptions, even when threads of the same process hold them.
    PosixMachine first(prefix);
    PosixMachine second(prefix);
    std::promise<void> inside, release;
    std::thread holder([&] {
        set(first, Hive::LocalMachine, "K", "first", regDword(1));  // makes the lock file
        first.updateRegistry(Hive::LocalMachine, [&](RegistryTree& t) {
            // Signalled from within the callback, when the lock file and the hive are both locked;
            // the change then stays there until released.
            inside.set_value();
            release.get_future().wait();
            return t.setValue("K", "first", regDword(2));
        });
    });
    inside.get_future().wait();
    // Someone cleans up what is not the prefix's data while the change holds its lock.
    for (const auto& entry : std::filesystem::directory_iterator(prefix))
        if (entry.path().filename().string().ends_with(".lock")) std::filesystem::remove(entry.path());
    std::atomic<bool> secondDone = false;
    std::thread other([&] {
        // The lock file is gone, so this change makes and locks a new one without waiting. The
        // lock on the hive itself is what holds it back.
        EXPECT_EQ(set(second, Hive::LocalMachine, "K", "second", regDword(3)), RegistryStatus::Ok);
        secondDone = true;
    });
    // Waits until the second change has either finished or is seen waiting. Without this, the
    // check below could pass merely because the thread had not started yet.
    ASSERT_TRUE(test::waitFor([&] { return secondDone || someoneWaitsForAnFlock(); }));
    EXPECT_FALSE(secondDone) << "the second change did not wait for the first";
    // Must come before the joins, since both threads depend on it to end.
    release.set_value();
    holder.join();
    other.join();
    // The first change renames a new file over the one the second was waiting for. FileLock finds
    // another inode at the path and locks that one instead, so the second change starts from the
    // stored 2 and keeps it.
    EXPECT_EQ(read(second, Hive::LocalMachine, "K", "first"), regDword(2)) << readFile(systemHive);
    EXPECT_EQ(read(second, Hive::LocalMachine, "K", "second"), regDword(3)) << readFile(systemHive);
}

TEST_F(HiveOnDisk, AHiveThatIsNoRegularFileOrTooLargeIsRefusedByName) {
    const std::string outside = folder.path() + "/outside";
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "a folder"},
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "a character device"},
        {"too large",
         [](const std::string& p) {
             writeFile(p, "REGEDIT4\n");
             // One byte over the limit, 268435457 in all, so load refuses it by its size before
             // reading any of it.
             ASSERT_EQ(truncate(p.c_str(), kMaxHiveBytes + 1), 0);  // sparse: no disk spent
         },
         "larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(prefix);
        createPrefix(prefix);
        // createPrefix has made a regular hive here, which must go before another kind of file can
        // take its name.
        ASSERT_EQ(unlink(systemHive.c_str()), 0);
        c.make(systemHive);
        struct stat before {};
        // lstat looks at the link itself, so a link replaced by a regular file would show as
        // another inode; stat would describe its target.
        ASSERT_EQ(lstat(systemHive.c_str(), &before), 0);
        PosixMachine machine(prefix);
        testing::internal::CaptureStderr();
        // The FIFO has no writer, so this returns at all only because the hive is opened with
        // O_NONBLOCK.
        EXPECT_FALSE(read(machine, Hive::LocalMachine, "A", "x", RegistryStatus::Damaged));
        EXPECT_EQ(set(machine, Hive::LocalMachine, "A", "x", regDword(1)), RegistryStatus::Damaged);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(systemHive + ": " + c.reason), std::string::npos) << errors;
        struct stat after {};
        ASSERT_EQ(lstat(systemHive.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(set(machine, Hive::CurrentUser, "B", "y", regDword(1)), RegistryStatus::Ok) << "the other hive works";
    }
}

TEST_F(HiveOnDisk, ANewPrefixIsItsOwnersAloneWhateverTheUmask) {
    // The last mask is the telling one: it would cut a folder's 0700 to 0500 and a file's 0600 to
    // 0400. The expected modes therefore need an explicit chmod after creation.
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        std::filesystem::remove_all(folder.path() + "/home");
        std::filesystem::create_directories(folder.path() + "/home/data");
        const std::string fresh = folder.path() + "/home/data/prefix";
        const mode_t old = umask(mask);
        PosixMachine machine(fresh);
        EXPECT_EQ(set(machine, Hive::CurrentUser, "K", "v", regDword(1)), RegistryStatus::Ok);
        // The umask belongs to the whole process, so it is put back before anything else makes
        // files.
        umask(old);
        auto modeOf = [](const std::string& path) {
            struct stat st {};
            // A missing path gives 01, which equals neither expected mode, so it fails the
            // comparison instead of passing unnoticed.
            return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01;
        };
        for (const char* dir : {"", "/drive_c", "/drive_c/windows"}) EXPECT_EQ(modeOf(fresh + dir), 0700u) << dir;
        for (const char* file : {"/system.reg", "/user.reg", "/settings"}) EXPECT_EQ(modeOf(fresh + file), 0600u) << file;
    }
    // An existing prefix keeps what its owner gave it.
    createPrefix(prefix);
    chmod(prefix.c_str(), 0755);
    // A mode other than the 0600 of a new hive, so that keeping the old bits can be told from
    // applying the default.
    chmod(userHive.c_str(), 0640);
    PosixMachine machine(prefix);
    ASSERT_EQ(set(machine, Hive::CurrentUser, "K", "v", regDword(1)), RegistryStatus::Ok);
    struct stat st {};
    ASSERT_EQ(stat(prefix.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat(userHive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HiveOnDisk, LinksPlantedInThePrefixAreNeverFollowedToWrite) {
    // Any name the machine ever made a file under, pointing at a file elsewhere or at nothing.
    const std::string victim = folder.path() + "/victim";
    const std::string nowhere = folder.path() + "/made-through-a-link";
    std::filesystem::create_directories(prefix + "/drive_c/windows");
    writeFile(victim, "precious\n");
    // The machine runs in this process, so a temporary named by process id would get exactly these
    // names.
    for (const std::string& name : {"settings.new-" + std::to_string(getpid()), std::string("user.reg.new-") + std::to_string(getpid()),
                                    std::string("settings")})
        ASSERT_EQ(symlink(victim.c_str(), (prefix + "/" + name).c_str()), 0) << name;
    // A lock file followed through this link would have the eight bytes of the generation written
    // into the victim.
    ASSERT_EQ(symlink(victim.c_str(), (systemHive + ".lock").c_str()), 0);
    // This target does not exist: an open that creates files and follows links would make it,
    // which the last check looks for.
    ASSERT_EQ(symlink(nowhere.c_str(), (userHive + ".lock").c_str()), 0);
    try {
        PosixMachine machine(prefix);
        read(machine, Hive::CurrentUser, "K", "v");
        set(machine, Hive::LocalMachine, "K", "v", regDword(1));
    } catch (const std::exception&) {
        // Refusing is fine; writing through the link is not.
    }
    EXPECT_EQ(readFile(victim), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(HiveOnDisk, TheNextChangeRemovesWhatAKilledWriterLeft) {
    createPrefix(prefix);
    const std::vector<std::string> stale = {systemHive + ".tmp-Ab12Cd", systemHive + ".new-4242", prefix + "/settings.new-4242"};
    // Near misses that must stay: another file's name, a suffix that is not six characters long,
    // the user hive's own temporary, and a word where a process id would be. The user hive is not
    // changed here, so nothing claims its temporary.
    const std::vector<std::string> kept = {prefix + "/notes.tmp-Ab12Cd", systemHive + ".tmp-mine", userHive + ".tmp-Ab12Cd",
                                           systemHive + ".new-mine"};
    for (const auto& path : stale) writeFile(path, "half");
    for (const auto& path : kept) writeFile(path, "mine");
    PosixMachine machine(prefix);  // what a program does first: make what is missing of the prefix
    ASSERT_EQ(set(machine, Hive::LocalMachine, "K", "v", regDword(1)), RegistryStatus::Ok);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path << " is not the system hive's";
}

TEST_F(HiveOnDisk, ALargeHiveIsNotHeldInMemoryBetweenCalls) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own account";
#else
    createPrefix(prefix);
    // The 8 MiB string puts the file over kMaxKeptHiveBytes, which is 1 MiB. The small value
    // shares the file, so reading it still parses everything.
    writeFile(systemHive, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Big]\n\"v\"=\"" + std::string(8 << 20, 'x') + "\"\n"
                          "[HKEY_LOCAL_MACHINE\\Small]\n\"v\"=dword:1\n");
    PosixMachine machine(prefix);
    auto inUse = [] {
        struct mallinfo2 info = mallinfo2();
        // Counts what is allocated, not what the process keeps resident, so pages the allocator
        // has yet to return do not blur the result.
        return info.uordblks + info.hblkhd;  // the heap's and the mapped blocks'
    };
    const std::size_t before = inUse();
    EXPECT_EQ(read(machine, Hive::LocalMachine, "Small", "v"), regDword(1));
    const std::size_t after = inUse();
    // The allowance of 1 MiB is well below the 8 MiB string, so a tree still held would exceed it.
    EXPECT_LT(after, before + (1 << 20)) << "bytes in use grew by " << after - before;
    // The data has one byte for each character and a terminating zero, 8388609 in all.
    EXPECT_EQ(read(machine, Hive::LocalMachine, "Big", "v")->data.size(), (8u << 20) + 1) << "and is read again";
#endif
}

}  // namespace
}  // namespace host::posix
