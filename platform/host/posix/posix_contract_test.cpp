// The real machine against the contract every machine back end keeps, on a temporary prefix.
#include <filesystem>

#include "host/contract/machine_contract.h"
#include "host/posix/host_path.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/prefix_restart.h"
#include "host/posix/test_prefix.h"
#include "host/text.h"

namespace host::contract {
namespace {

class PosixMachineUnderTest : public MachineUnderTest {
public:
    Machine& machine() override { return machine_; }

    // Each key's lines go to its hive's file, as a person would write them.
    void seedRegistry(std::string_view regText) override {
        std::string localMachine = "Windows Registry Editor Version 5.00\n";
        std::string currentUser = localMachine;
        // Null until the first key line, so anything before it, such as the seed text's own
        // header, is dropped. The header each hive needs is already in both strings.
        std::string* target = nullptr;
        for (std::size_t start = 0; start < regText.size();) {
            std::size_t end = regText.find('\n', start);
            // A last line without a newline ends at the end of the text. start then lands one past
            // the size, which ends the loop.
            if (end == std::string_view::npos) end = regText.size();
            std::string_view line = regText.substr(start, end - start);
            start = end + 1;
            if (line.starts_with("[")) {
                // substr(1) skips the bracket. The target stays in force for the value lines that
                // follow, until the next key line.
                target = startsWithIgnoringCase(line.substr(1), "HKEY_CURRENT_USER") ? &currentUser : &localMachine;
            }
            if (target) *target += std::string(line) + '\n';
        }
        posix::test::writeFile(posix::systemHivePath(prefix_), localMachine);
        posix::test::writeFile(posix::userHivePath(prefix_), currentUser);
    }
    void makeHiveReadOnly(Hive hive) override {
        chmod((hive == Hive::LocalMachine ? posix::systemHivePath(prefix_) : posix::userHivePath(prefix_)).c_str(), 0444);
    }
    void addFile(const std::string& path, bool readOnly) override {
        // Mode 0444 lacks the owner's write bit, which PosixMachine reports as the read-only
        // attribute. The dereference requires an absolute path on C: or Z:.
        posix::test::writeFile(*posix::hostPathOf(prefix_, path), "", readOnly ? 0444 : 0644);
    }
    void addDirectory(const std::string& path) override {
        std::filesystem::create_directories(*posix::hostPathOf(prefix_, path));
    }
    bool fileExists(const std::string& path) override { return std::filesystem::exists(*posix::hostPathOf(prefix_, path)); }
    std::string startableProgram() override {
        const std::string stub = prefix_ + "/drive_c/Tools/stub.exe";
        // Copied on the first call and reused by later ones in the same fixture.
        if (!std::filesystem::exists(stub)) posix::test::copyExecutable(HARNOLT_RECORDER, stub);
        return "C:\\Tools\\stub.exe";
    }

    bool goneByNextStart(const std::string& path) override {
        if (!fileExists(path)) return true;
        const std::string removals = posix::test::readFile(posix::removalsAtRestartPath(prefix_));
        return removals.find(path + "\n") != std::string::npos;
    }
    // A restart command that leaves a mark, or one that cannot start.
    void arrangeRestart(bool granted) override {
        posix::test::writeFile(prefix_ + "/settings",
                               granted ? "restart-command = touch \"" + restartMark() + "\"\n"
                                       : "restart-command = /nonexistent/reboot\n");
    }
    bool restarted() override {
        return posix::test::waitFor([&] { return std::filesystem::exists(restartMark()); },
                                    posix::test::WakeOn::changeIn(folder_.path()));
    }

private:
    std::string restartMark() const { return folder_.path() + "/restarted"; }

    // Order matters: members are initialized from top to bottom, so the folder exists before
    // prefix_ is formed from it and machine_ from prefix_. Destruction runs in reverse, so the
    // machine goes before its folder.
    posix::test::TempFolder folder_;
    std::string prefix_ = folder_.path() + "/prefix";
    posix::PosixMachine machine_{prefix_};
};

INSTANTIATE_TEST_SUITE_P(Posix, MachineContract,
                         ::testing::Values(MachineContractParam{
                             "posix", [] { return std::make_unique<PosixMachineUnderTest>(); }}),
                         machineContractName);

}  // namespace
}  // namespace host::contract
