// harnolt-demo: the demonstration scripts/main-job shows where there is no display. On a private
// Xvfb with a tray, in a temporary prefix whose browser and restart are harnolt-recorder, it runs
// the launcher and the uninstaller as a user would, step by step, and prints each step with its
// time and whether it did what was expected. Each step's picture is cut to what the step is
// about (the tray, the tray and its menu, the dialog) and saved as ARTIFACTS/demo-NN-SLUG.png, its
// caption beside it in demo-NN-SLUG.txt; no two pictures may be the same.
//
//   harnolt-demo PROGRAMS_DIR ARTIFACTS_DIR
//
// PROGRAMS_DIR holds harnolt, harnuninst, harnolt-prefix and harnolt-recorder. Exit status 0 when
// every step did what was expected, 1 otherwise, 2 for a usage error.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/process.h"
#include "host/x11/testing/watcher.h"
#include "host/x11/testing/x_server.h"
#include "png/png_file.h"

namespace {

using namespace host::x11::testing;
using host::Rect;

constexpr xcb_keysym_t kControl = 0xffe3, kF12 = 0xffc9, kReturn = 0xff0d, kDown = 0xff54, kUp = 0xff52,
                      kEscape = 0xff1b, kSpace = 0x20;
constexpr int kMargin = 12;  // pixels around what a picture is about

class Demo {
public:
    Demo(std::string programs, std::string artifacts) : programs_(std::move(programs)), artifacts_(std::move(artifacts)) {
        std::string folder = std::filesystem::temp_directory_path().string() + "/harnolt-demo-XXXXXX";
        if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder");
        work_ = folder;
        prefix_ = work_ + "/prefix";
        record_ = work_ + "/record";
        watcher_.watchFolder(work_);
        // A desktop's colour behind the tray and the dialog, not the bare server's black.
        const uint32_t desktop = 0x3a6ea5;
        xcb_change_window_attributes(probe_.get(), probe_.root(), XCB_CW_BACK_PIXEL, &desktop);
        xcb_clear_area(probe_.get(), 0, probe_.root(), 0, 0, 0, 0);
        probe_.selectEvents(probe_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        std::filesystem::create_directories(artifacts_);
        for (const auto& entry : std::filesystem::directory_iterator(artifacts_))
            if (entry.path().filename().string().starts_with("demo-")) std::filesystem::remove(entry.path());
    }
    ~Demo() {
        harnolt_.stop();
        harnuninst_.stop();
        tray_.stop();
        std::error_code ignored;
        std::filesystem::remove_all(work_, ignored);
    }

    int run();

private:
    std::vector<std::string> environment() const {
        return {"HARNOLT_PREFIX=" + prefix_, "HARNOLT_RECORD=" + record_, "DISPLAY=" + server_.name()};
    }
    std::string program(const std::string& name) const { return programs_ + "/" + name; }
    std::string windows(const std::string& name) const { return prefix_ + "/drive_c/windows/" + name; }

    bool install();
    int tool(const std::vector<std::string>& args);
    bool registryHas(const std::string& key, const std::string& value);
    std::size_t browserStarts() const;
    bool restartRequested() const;
    bool pressStartsBrowser();

    xcb_window_t dockedIcon();
    xcb_window_t topLevelOf(xcb_window_t window);
    Rect onScreen(xcb_window_t window);
    Rect trayArea();
    xcb_window_t shownPopup();
    xcb_window_t openMenu();
    bool highlight(xcb_window_t popup, xcb_keysym_t key);
    bool choose(xcb_window_t popup);
    xcb_window_t dialog();

    bool waitForChange(xcb_window_t window, const host::Image& from);
    bool waitUntilDrawn(xcb_window_t window);

    // The steps, in the order run() takes them; each prints its line and saves its picture.
    bool startStep();
    void pressStep();
    void menuStep(const std::string& slug, const std::string& caption, xcb_keysym_t toItem,
                  const std::function<std::string()>& after, bool pictureAfter = false);
    void pressWhileDisabledStep();
    bool halfwayStep();
    void removedStep();
    void restartStep();
    int report();
    host::Image dialogPixels();

    void begin(const std::string& slug, const std::string& caption);
    // The step's picture now, of the area and a margin round it; else finish takes it.
    void snapshot(Rect area);
    void finish(bool ok, const std::string& note, Rect area);

    std::string programs_, artifacts_, work_, prefix_, record_;
    XServer server_;
    Probe probe_{server_.name()};
    GrabWatch grabs_{server_.name()};
    Watcher watcher_{probe_, &grabs_};
    ChildProcess tray_;
    Process harnolt_, harnuninst_;
    xcb_window_t icon_ = 0;
    Rect trayArea_{};
    int clicks_ = 0;
    xcb_window_t dialog_ = 0;
    Rect dialogArea_{};
    host::Image dialogShown_;  // its pixels at the end of the last step

    std::string slug_, caption_;
    std::chrono::steady_clock::time_point started_;
    int step_ = 0;
    int failures_ = 0;
    std::optional<host::Image> picture_;
    std::set<std::vector<uint32_t>> pictures_;
};

int Demo::tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{program("harnolt-prefix")};
    argv.insert(argv.end(), args.begin(), args.end());
    Process run(argv, environment(), work_ + "/harnolt-prefix.log");
    const std::optional<int> status = run.waitExit();
    return status ? *status : -2;
}

bool Demo::install() {
    if (tool({"install", "--from", programs_, "--browser", program("harnolt-recorder"), "--no-autostart"}) != 0) return false;
    std::ofstream(prefix_ + "/settings", std::ios::app) << "restart-command = \"" << program("harnolt-recorder") << "\" restart\n";
    return true;
}

bool Demo::registryHas(const std::string& key, const std::string& value) {
    std::vector<std::string> args{"reg", "query", key};
    if (!value.empty()) args.insert(args.end(), {"/v", value});
    return tool(args) == 0;
}

// The recorder's lines: "TIME PID PPID", then a tab before each argument; the restart has one.
std::size_t Demo::browserStarts() const {
    std::ifstream in(record_);
    std::size_t starts = 0;
    for (std::string line; std::getline(in, line);) starts += line.find('\t') == std::string::npos;
    return starts;
}

bool Demo::restartRequested() const {
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);)
        if (line.ends_with("\trestart")) return true;
    return false;
}

bool Demo::pressStartsBrowser() {
    const std::size_t before = browserStarts();
    probe_.key(kControl, true);
    probe_.tap(kF12);
    probe_.key(kControl, false);
    return watcher_.waitFor([&] { return browserStarts() > before; }, 3000);
}

xcb_window_t Demo::dockedIcon() {
    const std::vector<xcb_window_t> icons = probe_.dockedIcons();
    return icons.size() == 1 ? icons[0] : 0;
}

xcb_window_t Demo::topLevelOf(xcb_window_t window) {
    while (window && probe_.parent(window) != probe_.root()) window = probe_.parent(window);
    return window;
}

Rect Demo::onScreen(xcb_window_t window) {
    const host::Point origin = probe_.rootOrigin(window);
    const Rect size = probe_.geometry(window);
    return {origin.x, origin.y, origin.x + size.width(), origin.y + size.height()};
}

Rect unite(Rect a, Rect b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect grown(Rect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The part of the tray around the icon: the panel's height, the icon and a few icons' width
// either side (a panel may span the screen).
Rect Demo::trayArea() {
    const Rect panel = onScreen(topLevelOf(icon_));
    const Rect icon = onScreen(icon_);
    const int side = 4 * std::max(icon.width(), 16);
    return {std::max(panel.left, icon.left - side), panel.top, std::min(panel.right, icon.right + side), panel.bottom};
}

xcb_window_t Demo::shownPopup() {
    for (xcb_window_t window : probe_.children(probe_.root()))
        if (probe_.overrideRedirect(window) && probe_.viewable(window)) return window;
    return 0;
}

// A right click on the icon; the menu once it holds the keyboard and pointer, so that keys reach
// it as a person's would. Two clicks at one point this soon would be a double click (on which the
// menu rightly does not open): every other one lands a few pixels aside.
xcb_window_t Demo::openMenu() {
    const Rect icon = onScreen(icon_);
    probe_.moveTo({icon.left + icon.width() / 2 + (clicks_++ % 2 ? 2 : -2), icon.top + icon.height() / 2});
    probe_.button(3, true);
    probe_.button(3, false);
    xcb_window_t popup = 0;
    watcher_.waitFor([&] { return (popup = shownPopup()) != 0; }, 3000);
    if (!popup || !watcher_.waitFor([&] { return grabs_.inputGrabbedBy(popup); }, 3000)) return 0;
    waitUntilDrawn(popup);
    return popup;
}

// Moves the menu's highlight with a key, and waits until it is drawn.
bool Demo::highlight(xcb_window_t popup, xcb_keysym_t key) {
    const Rect size = probe_.geometry(popup);
    const host::Image before = probe_.pixels(popup, {0, 0, size.width(), size.height()});
    probe_.tap(key);
    return probe_.waitForPixels(popup, [&] {
        return probe_.pixels(popup, {0, 0, size.width(), size.height()}).pixels != before.pixels;
    }, 3000);
}

bool Demo::choose(xcb_window_t popup) {
    probe_.tap(kReturn);
    return watcher_.waitFor([&] { return !probe_.viewable(popup); }, 3000);
}

xcb_window_t Demo::dialog() {
    for (xcb_window_t window : probe_.children(probe_.root()))
        if (probe_.viewable(window) && probe_.stringProperty(window, "WM_NAME") == "HarnUninst") return window;
    return 0;
}

// Waits until the window's pixels differ from these (it drew again), for at most three seconds.
bool Demo::waitForChange(xcb_window_t window, const host::Image& from) {
    const Rect size = probe_.geometry(window);
    return probe_.waitForPixels(window, [&] {
        return probe_.pixels(window, {0, 0, size.width(), size.height()}).pixels != from.pixels;
    }, 3000);
}

// Waits until the window shows more than one colour (a new window is blank until drawn).
bool Demo::waitUntilDrawn(xcb_window_t window) {
    return probe_.waitForPixels(window, [&] {
        const Rect size = probe_.geometry(window);
        const host::Image image = probe_.pixels(window, {0, 0, size.width(), size.height()});
        return std::adjacent_find(image.pixels.begin(), image.pixels.end(), std::not_equal_to<>()) != image.pixels.end();
    }, 3000);
}

void Demo::begin(const std::string& slug, const std::string& caption) {
    slug_ = slug;
    caption_ = caption;
    started_ = std::chrono::steady_clock::now();
    picture_.reset();
}

void Demo::snapshot(Rect area) {
    const Rect screen = probe_.geometry(probe_.root());
    area = grown(area, kMargin);
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, screen.right),
            std::min(area.bottom, screen.bottom)};
    if (area.width() > 0 && area.height() > 0) picture_ = probe_.pixels(probe_.root(), area);
}

// Ends the step: its time, whether it did what was expected, and its picture.
void Demo::finish(bool ok, const std::string& note, Rect area) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    ++step_;
    std::string text = note;
    if (!picture_) snapshot(area);
    if (picture_) {
        const host::Image& picture = *picture_;
        char name[64];
        std::snprintf(name, sizeof name, "demo-%02d-%s", step_, slug_.c_str());
        const std::string base = artifacts_ + "/" + name;
        std::string error;
        if (!png::savePng(picture, base + ".png", &error)) text += " (no picture: " + error + ")";
        std::ofstream(base + ".txt") << step_ << ". " << caption_ << "\n";
        if (!pictures_.insert(picture.pixels).second) {
            ok = false;
            text += " (its picture is the same as an earlier step's)";
        }
    }
    failures_ += !ok;
    std::printf("%2d  %-62s %6lld ms  %-6s  %s\n", step_, caption_.c_str(), static_cast<long long>(elapsed),
                ok ? "ok" : "FAILED", text.c_str());
    std::fflush(stdout);
}

bool Demo::startStep() {
    begin("start", "Start harnolt: its icon docks in the tray");
    harnolt_ = Process({windows("harnolt.exe")}, environment(), work_ + "/harnolt.log");
    const bool docked = watcher_.waitFor([&] { return (icon_ = dockedIcon()) != 0; }, 10000) && waitUntilDrawn(icon_);
    if (docked) trayArea_ = trayArea();
    finish(docked, docked ? "" : "no icon docked", trayArea_);
    return docked;
}

void Demo::pressStep() {
    begin("press", "Ctrl+F12: the browser starts (the pointer rests on the icon: its tip)");
    const bool pressed = pressStartsBrowser();
    const Rect icon = onScreen(icon_);
    probe_.moveTo({icon.left + icon.width() / 2, icon.top + icon.height() / 2});
    xcb_window_t tip = 0;
    watcher_.waitFor([&] { return (tip = shownPopup()) != 0; }, 3000);
    // A new window shows what was under it until it is drawn.
    if (tip) waitForChange(tip, probe_.pixels(tip, {0, 0, probe_.geometry(tip).width(), probe_.geometry(tip).height()}));
    finish(pressed, pressed ? "the browser ran" : "the browser did not start",
           tip ? unite(trayArea_, onScreen(tip)) : trayArea_);
    probe_.moveTo({0, 0});  // away from the tray: the tip goes
    if (tip) watcher_.waitFor([&] { return !probe_.viewable(tip); }, 3000);
}

// Opens the menu, lights an item with a key and chooses it; then `after` tells whether the choice
// did its work. The picture is of the menu with the item lit, just before it is chosen, unless the
// choice's effect shows (`pictureAfter`): then it is of the tray once the effect is seen.
void Demo::menuStep(const std::string& slug, const std::string& caption, xcb_keysym_t toItem,
                    const std::function<std::string()>& after, bool pictureAfter) {
    begin(slug, caption);
    const xcb_window_t popup = openMenu();
    const bool lit = popup && highlight(popup, toItem);
    const Rect shown = popup ? unite(trayArea_, onScreen(popup)) : trayArea_;
    if (!pictureAfter) snapshot(shown);
    std::string failure = !popup ? "no menu" : !lit ? "the item was not lit" : !choose(popup) ? "the menu stayed open" : "";
    if (failure.empty()) failure = after();
    finish(failure.empty(), failure, pictureAfter ? trayArea_ : shown);
}

void Demo::pressWhileDisabledStep() {
    begin("press-disabled", "Ctrl+F12 while disabled: nothing starts; the menu offers Enable");
    const std::size_t before = browserStarts();
    probe_.key(kControl, true);
    probe_.tap(kF12);
    probe_.key(kControl, false);
    // Nothing to wait for but time: the launcher shows nothing when it ignores a press.
    const bool started = watcher_.waitFor([&] { return browserStarts() > before; }, 700);
    // The picture: the menu as it now reads, left with Escape.
    const xcb_window_t offer = openMenu();
    if (offer) {
        snapshot(unite(trayArea_, onScreen(offer)));
        probe_.tap(kEscape);
        watcher_.waitFor([&] { return !probe_.viewable(offer); }, 3000);
    }
    finish(!started && offer, started ? "the browser started" : offer ? "nothing started within 700 ms" : "no menu",
           trayArea_);
}

// The removal is over in a few milliseconds: the demonstration holds the registry's lock (as a slow
// disk or another program's change would) so that the dialog is seen with the files gone and the
// registry entries still to go. The lock is taken as soon as the dialog shows (the program reads
// the registry before), well before the removal starts on its timer.
bool Demo::halfwayStep() {
    begin("dialog", "Run harnuninst: \"Files is removed...\", the bar part-filled");
    harnuninst_ = Process({windows("harnuninst.exe")}, environment(), work_ + "/harnuninst.log");
    const bool shown = watcher_.waitFor([&] { return (dialog_ = dialog()) != 0; }, 10000);
    const int lock = open((prefix_ + "/system.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    flock(lock, LOCK_EX);
    if (shown) dialogArea_ = onScreen(dialog_);
    const host::Image blank = dialogPixels();
    const host::Image opened = shown && waitForChange(dialog_, blank) ? dialogPixels() : blank;
    const bool filesGone = shown && watcher_.waitFor([&] {
        return access(windows("harnolt.exe").c_str(), F_OK) != 0 && access(windows("harnuninst.exe").c_str(), F_OK) != 0;
    }, 5000);
    if (filesGone) waitForChange(dialog_, opened);  // the bar drawn with the files' steps
    dialogShown_ = dialogPixels();
    finish(filesGone, filesGone ? "harnolt.exe and harnuninst.exe removed, the registry waiting"
                                : (shown ? "the files were not removed" : "no dialog"),
           dialogArea_);
    flock(lock, LOCK_UN);
    close(lock);
    return shown;
}

void Demo::removedStep() {
    begin("removed", "The removal completes: files and registry entries gone");
    const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
    const bool removed = watcher_.waitFor([&] {
        return !registryHas(key + "\\Uninstall\\Harnolt", "") && !registryHas(key + "\\Run", "Harnolt");
    }, 10000);
    waitForChange(dialog_, dialogShown_);  // the text and the bar of the end
    dialogShown_ = dialogPixels();
    finish(removed, removed ? "Uninstall\\Harnolt and Run\\Harnolt removed" : "something was left", dialogArea_);
}

void Demo::restartStep() {
    begin("restart", "Space on \"restart\": the button down; its release restarts");
    // The focused button drawn pushed is this step's picture; the release clicks it.
    probe_.key(kSpace, true);
    if (waitForChange(dialog_, dialogShown_)) snapshot(dialogArea_);
    probe_.key(kSpace, false);
    const bool restarted = watcher_.waitFor([&] { return restartRequested(); }, 5000);
    const std::optional<int> status = harnuninst_.waitExit(5000);
    finish(restarted && status == 0,
           restarted ? (status ? "restart requested, exit status " + std::to_string(*status) : "the dialog did not end")
                     : "no restart",
           dialogArea_);
}

host::Image Demo::dialogPixels() {
    return dialog_ ? probe_.pixels(dialog_, {0, 0, dialogArea_.width(), dialogArea_.height()}) : host::Image{};
}

int Demo::run() {
    if (!install()) {
        std::fprintf(stderr, "harnolt-demo: harnolt-prefix install failed (see %s/harnolt-prefix.log)\n", work_.c_str());
        return 1;
    }
    tray_ = startTray(server_.name(), probe_);
    watcher_.watchFolder(prefix_ + "/drive_c/windows", IN_DELETE);
    std::printf("\nNo $DISPLAY: a demonstration on a private X server (%s) with a tray, in a temporary prefix\n"
                "whose browser and restart only note that they ran. Pictures: %s/demo-*.png\n\n",
                server_.name().c_str(), artifacts_.c_str());

    if (!startStep()) return 1;
    pressStep();
    menuStep("disable", "Right click, Disable lit: choosing it turns Ctrl+F12 off", kDown, [] { return std::string(); });
    pressWhileDisabledStep();
    menuStep("enable", "Right click, Enable lit: choosing it turns Ctrl+F12 on again", kDown,
             [&] { return pressStartsBrowser() ? std::string() : std::string("the browser did not start"); });
    menuStep("close", "Right click, Close: harnolt ends, its icon leaves the tray", kUp, [&] {  // the last item
        const std::optional<int> status = harnolt_.waitExit(5000);
        if (!status) return std::string("harnolt is still running");
        if (*status != 0) return "exit status " + std::to_string(*status);
        return watcher_.waitFor([&] { return dockedIcon() == 0; }, 3000) ? std::string() : std::string("the icon stayed");
    }, /*pictureAfter=*/true);
    if (!halfwayStep()) return 1;
    removedStep();
    restartStep();
    return report();
}

int Demo::report() {
    std::printf("\n");
    if (failures_ == 0) {
        std::printf("Demonstration passed: all %d steps did what was expected.\n", step_);
        return 0;
    }
    for (const char* log : {"harnolt.log", "harnuninst.log"}) {
        std::ifstream in(work_ + "/" + log);
        std::stringstream text;
        text << in.rdbuf();
        if (!text.str().empty()) std::printf("%s:\n%s\n", log, text.str().c_str());
    }
    std::printf("Demonstration FAILED: %d of %d steps did not do what was expected.\n", failures_, step_);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: harnolt-demo PROGRAMS_DIR ARTIFACTS_DIR\n");
        return 2;
    }
    try {
        Demo demo(std::filesystem::absolute(argv[1]).string(), std::filesystem::absolute(argv[2]).string());
        return demo.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harnolt-demo: %s\n", e.what());
        return 1;
    }
}
