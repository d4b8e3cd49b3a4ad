// The memory back ends against the contracts every back end keeps.
#include <algorithm>

#include "host/contract/display_contract.h"
#include "host/contract/machine_contract.h"
#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "host/memory/scripted_user.h"

namespace host::contract {
namespace {

class MemoryMachineUnderTest : public MachineUnderTest {
public:
    MemoryMachineUnderTest() { memory_.allowStart(kProgram); }
    Machine& machine() override { return memory_; }
    void seedRegistry(std::string_view regText) override { memory_.seedRegistry(regText); }
    void makeHiveReadOnly(Hive hive) override { memory_.setRegistryWritable(hive, false); }
    void addFile(const std::string& path, bool readOnly) override {
        memory_.addFile(path, readOnly ? FileState::ReadOnly : FileState::Present);
    }
    void addDirectory(const std::string& path) override { memory_.addDirectory(path); }
    bool fileExists(const std::string& path) override { return memory_.hasFile(path); }
    std::string startableProgram() override { return kProgram; }
    bool goneByNextStart(const std::string& path) override {
        const auto& arranged = memory_.deletionsAtRestart();
        return !memory_.hasFile(path) || std::find(arranged.begin(), arranged.end(), path) != arranged.end();
    }
    void arrangeRestart(bool granted) override { memory_.setRestartGranted(granted); }
    bool restarted() override { return !memory_.restartRequests().empty(); }

private:
    static constexpr const char* kProgram = "C:\\Tools\\stub.exe";
    MemoryMachine memory_;
};

class MemoryDisplayUnderTest : public DisplayUnderTest {
public:
    Display& display() override { return memory_; }
    void addForeignWindow(const std::string& className, const std::string& title, bool) override {
        memory_.addForeignWindow(className, title);
    }
    void holdHotKeyElsewhere(unsigned modifiers, unsigned vk) override { memory_.holdHotKeyElsewhere(modifiers, vk); }
    void startTray() override { memory_.startTray(); }
    void stopTray() override { memory_.stopTray(); }
    std::size_t dockedIcons(std::size_t) override { return memory_.trayIcons().size(); }
    bool windowShownIs(WindowId id, bool expected) override {
        const auto* view = memory_.window(id);
        return view && view->info.visible == expected;
    }
    bool inputGrabbedIs(WindowId id, bool expected) override { return (memory_.inputGrab() == id) == expected; }
    std::optional<std::vector<Label>> labelsReadFrom(WindowId id) override { return memory_.labelsOf(id); }
    void typeKey(WindowId, unsigned modifiers, unsigned vk) override { user_.pressKey(vk, modifiers); }
    void click(Point at, int button) override { user_.click(at, button); }
    void movePointer(Point to) override { user_.movePointer(to); }
    void pressButton(Point at, int button, bool down) override {
        user_.run([=](MemoryDisplay& d) {
            d.setPointer(at);
            d.queueInput(down ? InputEvent::buttonDown(button, at) : InputEvent::buttonUp(button, at));
        });
    }

private:
    // Must stay above user_, which is built with a reference to it; members are initialised in
    // order of declaration.
    MemoryDisplay memory_;
    ScriptedUser user_{memory_};
};

// The factory builds a new object at each call, so state left in one does not reach the next.
INSTANTIATE_TEST_SUITE_P(Backends, MachineContract,
                         ::testing::Values(MachineContractParam{
                             "memory", [] { return std::make_unique<MemoryMachineUnderTest>(); }}),
                         machineContractName);
INSTANTIATE_TEST_SUITE_P(Backends, DisplayContract,
                         ::testing::Values(DisplayContractParam{
                             "memory", [] { return std::make_unique<MemoryDisplayUnderTest>(); }}),
                         displayContractName);

}  // namespace
}  // namespace host::contract
