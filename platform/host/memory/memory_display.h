// The in-memory desktop for tests: windows of this and other programs, hot key grabs, a tray
// that is there or not, a pointer anywhere, a virtual clock, and a scripted user who makes the
// input. Nothing here ever blocks: a wait with nothing scripted jumps the clock to the deadline,
// and a wait with neither a deadline nor a step fails the run at once.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/label.h"

namespace host {

// The program waited for input and the script had nothing left; or a step could not be done.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ScriptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MemoryDisplay;

// One thing the user does (or checks) when the program next waits for input.
struct ScriptStep {
    std::optional<Millis> at;  // not before this virtual time
    std::string description;
    std::function<void(MemoryDisplay&)> action;
};

class MemoryDisplay : public Display {
public:
    struct WindowView {
        WindowId id = 0;
        WindowInfo info;
        Frame frame;
        bool presented = false;
    };
    struct TrayView {
        WindowId window = 0;
        unsigned id = 0;
        TrayIcon icon;
    };

    // The desktop around the program.
    void addForeignWindow(std::string className, std::string title);
    void holdHotKeyElsewhere(unsigned modifiers, unsigned vk);
    // A tray that starts docks every icon the program keeps; one that stops undocks them.
    void startTray() { trayPresent_ = true; }
    void stopTray() { trayPresent_ = false; }
    void setTrayPresent(bool present) { trayPresent_ = present; }
    bool trayRuns() override { return trayPresent_; }
    void setPointer(Point p) { pointer_ = p; }
    void setScreen(Rect r) { screen_ = r; }
    // Time that passes while the program is busy (a long handler), with no wait in between.
    void advanceClock(Millis by) { now_ += by; }

    // What the program shows.
    std::vector<const WindowView*> visibleWindows() const;  // bottom to top
    const WindowView* window(WindowId id) const;
    const WindowView* topmostVisible() const;
    const WindowView* findVisible(const std::string& title) const;
    // The icons docked in the tray now (none while no tray runs).
    std::vector<TrayView> trayIcons() const { return trayPresent_ ? tray_ : std::vector<TrayView>{}; }
    // Every icon the program keeps, docked or waiting for a tray.
    const std::vector<TrayView>& keptTrayIcons() const { return tray_; }
    // The popup holding the input grab, 0 for none.
    WindowId inputGrab() const { return inputGrab_; }
    // This program's topmost visible window at a screen point, 0 for none.
    WindowId windowAt(Point p) const;
    bool hotKeyGrabbed(unsigned modifiers, unsigned vk) const;
    std::optional<WindowId> foreground() const { return foreground_; }
    std::size_t windowCount() const { return windows_.size(); }
    // What the user could point at in a window, asked of the program when a test needs it (its
    // window system sets the source for the run); nothing without a source.
    void setLabelSource(LabelSource source) override { labelSource_ = std::move(source); }
    std::vector<Label> labelsOf(WindowId id) const;
    // The first label with this text in the topmost visible window that has one.
    std::optional<Label> findLabel(const std::string& text, const std::string& role = {}) const;

    // The script. Steps run in order, each when the program next waits for input.
    void addStep(ScriptStep step) { script_.push_back(std::move(step)); }
    bool scriptDone() const { return script_.empty(); }
    std::size_t stepsLeft() const { return script_.size(); }
    std::size_t stepsTaken() const { return stepsTaken_; }
    // The first step not yet taken, to name it when a run ends before it.
    const ScriptStep* nextStep() const { return script_.empty() ? nullptr : &script_.front(); }
    // Forgets the steps and input left, so that the next run starts with none.
    void dropScript() {
        script_.clear();
        input_.clear();
    }
    // Input a step makes, delivered to the program one event at a time.
    void queueInput(InputEvent event) { input_.push_back(event); }

    // Display.
    void windowCreated(WindowId id, const WindowInfo& info) override;
    void windowChanged(WindowId id, const WindowInfo& info) override;
    void windowDestroyed(WindowId id) override;
    void present(WindowId id, const Frame& frame) override;
    void setForeground(WindowId id) override { foreground_ = id; }
    void grabInput(WindowId popup) override { inputGrab_ = popup; }
    bool dragByWindowManager(WindowId, Point, int) override { return false; }  // no window manager here
    bool foreignWindowExists(const std::string& className, const std::string& title) override;
    bool grabHotKey(const HotKey& key) override;
    HotKeyGrab grabHotKeyFor(const HotKey& key) override;
    void releaseHotKey(WindowId window, int id) override;
    bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool removeTrayIcon(WindowId id, unsigned trayId) override;
    Point pointer() override { return pointer_; }
    Rect screen() override { return screen_; }
    Millis now() override { return now_; }
    std::optional<InputEvent> nextInput(std::optional<Millis> deadline) override;

    // The hot key this program grabbed for exactly this combination, if it did.
    std::optional<HotKey> grabbed(unsigned modifiers, unsigned vk) const;

private:
    LabelSource labelSource_;
    struct ForeignWindow {
        std::string className;
        std::string title;
    };
    std::map<WindowId, WindowView> windows_;
    std::vector<WindowId> order_;  // bottom to top
    std::vector<ForeignWindow> foreign_;
    std::set<std::pair<unsigned, unsigned>> heldElsewhere_;
    std::vector<HotKey> grabs_;
    std::vector<TrayView> tray_;
    bool trayPresent_ = true;
    Point pointer_{0, 0};
    Rect screen_{0, 0, 1024, 768};
    std::optional<WindowId> foreground_;
    WindowId inputGrab_ = 0;
    Millis now_ = 0;
    std::deque<ScriptStep> script_;
    std::deque<InputEvent> input_;
    std::size_t stepsTaken_ = 0;
    int idleWakeups_ = 0;
};

}  // namespace host
