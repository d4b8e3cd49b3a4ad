#include "e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "host/posix/held_processes.h"


namespace e2e {
namespace {

// WM_CLASS holds two strings, each ended by a NUL: the instance, then the class. This returns the
// second, so "app\0Menu\0" gives "Menu". Building from c_str() drops the final NUL, which would
// otherwise spoil comparisons. A property without a NUL gives an empty string.
std::string classPart(Probe& probe, xcb_window_t window) {
    const std::string classes = probe.stringProperty(window, "WM_CLASS");
    const std::size_t split = classes.find('\0');
    return split == std::string::npos ? "" : std::string(classes.c_str() + split + 1);
}

}  // namespace

bool nobodyMay(const std::string& flag, const std::string& path) {
    Process test({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "test", flag, path}, {}, "/dev/null");
    return test.waitExit() == 0;
}

const std::string& folderNobodyReaches() {
    static const std::string folder = [] {
        for (const std::string& candidate : {std::filesystem::temp_directory_path().string(), std::string("/tmp"),
                                            std::string("/var/tmp"), std::string("/dev/shm")})
            if (nobodyMay("-x", candidate)) return candidate;
        return std::string();
    }();
    return folder;
}

// As root, the test's folder goes where nobody may reach it, for the tests that run programs as
// nobody (a temporary folder of root's own, such as one made by mktemp -d, is closed to it).
E2eTest::E2eTest() {
    const std::string base = geteuid() == 0 && !folderNobodyReaches().empty()
                                 ? folderNobodyReaches()
                                 : std::filesystem::temp_directory_path().string();
    std::string folder = base + "/harnolt-e2e-XXXXXX";
    if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp");
    prefix_ = folder + "/prefix";
    record_ = folder + "/record";
    watcher_.watchFolder(folder, IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO);
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const char* manager = std::getenv("HARNOLT_E2E_WINDOW_MANAGER");
    if (manager && *manager) startWindowManager(manager);
}

void E2eTest::startWindowManager(const std::string& program) {
    // Adds property changes to the root events the constructor selected, because the window
    // manager announces itself through a root property. They are selected before the program
    // starts, so the announcement cannot slip by.
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                         XCB_EVENT_MASK_PROPERTY_CHANGE);
    std::vector<std::string> argv{program};
    if (program == "openbox") argv.push_back("--sm-disable");  // no session manager to ask
    windowManager = ChildProcess(argv, server.name());
    if (!probe.waitUntil([&] { return windowManagerManages(); })) throw std::runtime_error(program + " never took the screen");
}

// The root property names a check window, and that window must carry the same property naming
// itself. The second read rejects a value left on the root by a manager whose check window is
// gone.
bool E2eTest::windowManagerManages() {
    const std::vector<uint32_t> check = probe.cardinalProperty(probe.root(), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && probe.cardinalProperty(check[0], "_NET_SUPPORTING_WM_CHECK") == check;
}

E2eTest::~E2eTest() {
    stopPrefixPrograms();
    tray.stop();
    // What the programs printed, kept where a failed run's screenshots go.
    const char* artifacts = std::getenv("HARNOLT_ARTIFACTS");
    if (HasFailure() && artifacts && *artifacts) {
        std::error_code ignored;
        std::filesystem::create_directories(artifacts, ignored);
        std::filesystem::copy_file(prefix_ + ".log",
                                   std::string(artifacts) + "/e2e-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(prefix_).parent_path(), ignored);
    if (!copiesForNobody_.empty()) std::filesystem::remove_all(copiesForNobody_, ignored);
}

// The session the programs get (a test's environment, else X11 whatever runs the tests); the tool
// as well, since install asks the desktop for a key binding in a Wayland session.
std::vector<std::string> E2eTest::sessionEnvironment() const {
    std::vector<std::string> env{"HARNOLT_PREFIX=" + prefix_, "HARNOLT_RECORD=" + record_, "DISPLAY=" + server.name(),
                                 "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress};
    env.insert(env.end(), environment.begin(), environment.end());
    // The names include the equals sign, so each entry is both the prefix to look for and a
    // setting with an empty value. If a test gives "XDG_SESSION_TYPE=wayland", that stays and just
    // "WAYLAND_DISPLAY=" is added, which hides the value of the session running the tests.
    for (const std::string name : {"WAYLAND_DISPLAY=", "XDG_SESSION_TYPE="}) {
        const bool given = std::any_of(environment.begin(), environment.end(),
                                       [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (!given) env.push_back(name);
    }
    return env;
}

int E2eTest::prefixTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{HARNOLT_PREFIX_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    Process tool(argv, sessionEnvironment(), prefix_ + ".log");
    const std::optional<int> status = tool.waitExit();
    // Without an exit status the result is -2, so a tool that did not end normally cannot pass for
    // a success.
    return status ? *status : -2;
}

// The ASSERT macros leave this function at the first failure but do not end the test body, so a
// caller that needs the prefix has to check for a fatal failure itself.
void E2eTest::install() {
    ASSERT_EQ(prefixTool({"install", "--from", HARNOLT_PROGRAMS_DIR, "--browser", HARNOLT_RECORDER, "--no-autostart"}), 0);
    ASSERT_TRUE(exists("drive_c/windows/harnolt.exe"));
    ASSERT_TRUE(exists("drive_c/windows/harnuninst.exe"));
    // These folders can be watched only now, since the tool has just created them. The
    // constructor's watch covers the parent folder, not what happens inside the prefix.
    watcher_.watchFolder(path("drive_c/windows"), IN_CREATE | IN_DELETE | IN_MOVED_FROM);
    watcher_.watchFolder(prefix_, IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE);
}

Process E2eTest::start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{path("drive_c/windows/" + program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return Process(argv, sessionEnvironment(), prefix_ + ".log");
}

std::string E2eTest::logText() const {
    std::ifstream in(prefix_ + ".log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void E2eTest::giveFolderToNobody() {
    constexpr int kNobody = 65534;
    const std::filesystem::path folder = std::filesystem::path(prefix_).parent_path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        lchown(entry.path().c_str(), kNobody, kNobody);
    lchown(folder.c_str(), kNobody, kNobody);
}

Process E2eTest::startUnprivileged(const std::string& program) {
    if (geteuid() != 0) return start(program);
    giveFolderToNobody();
    return Process({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", path("drive_c/windows/" + program)},
                   {"HARNOLT_PREFIX=" + prefix_, "HARNOLT_RECORD=" + record_, "DISPLAY=" + server.name(),
                    "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress},
                   prefix_ + ".log");
}

std::optional<std::string> E2eTest::whyNobodyCannotRun(const std::string& program) {
    if (geteuid() != 0) return std::nullopt;
    giveFolderToNobody();
    if (nobodyMay("-x", path("drive_c/windows/" + program))) return std::nullopt;
    return "the user nobody cannot reach " + path("drive_c/windows/" + program) +
           " (no folder it may enter was found for the test's prefix)";
}

std::optional<std::string> E2eTest::runnableByNobody(const std::string& program) {
    if (nobodyMay("-x", program)) return program;
    if (copiesForNobody_.empty()) {
        if (folderNobodyReaches().empty()) return std::nullopt;
        std::string folder = folderNobodyReaches() + "/harnolt-nobody-XXXXXX";
        if (!mkdtemp(folder.data())) return std::nullopt;
        chmod(folder.c_str(), 0755);
        copiesForNobody_ = folder;
    }
    const std::string copy = copiesForNobody_ + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
    chmod(copy.c_str(), 0755);
    if (error || !nobodyMay("-x", copy)) return std::nullopt;
    return copy;
}

void E2eTest::startTray() {
    tray = host::x11::testing::startTray(server.name(), probe);
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

xcb_window_t E2eTest::shownPopup() {
    // A window manager may keep override-redirect windows of its own mapped (openbox's check
    // window, off screen): the menu is the one of the menu class.
    for (xcb_window_t window : probe.children(probe.root()))
        if (probe.overrideRedirect(window) && probe.viewable(window) && classPart(probe, window) == "#32768")
            return window;
    return 0;
}

xcb_window_t E2eTest::waitPopup() {
    xcb_window_t popup = 0;
    // The condition stores what it finds, so the window returned is the one that met it, with no
    // second query that might give another answer. After a timeout popup is 0.
    waitFor([&] { return (popup = shownPopup()) != 0; });
    return popup;
}

std::vector<pid_t> E2eTest::prefixPrograms() const { return host::posix::processesRunningFrom(path("drive_c")); }

void E2eTest::stopPrefixPrograms() {
    // Only programs run from this test's own temporary prefix: nobody else's.
    const std::vector<host::posix::HeldProcess> programs = host::posix::holdProcessesRunningFrom(path("drive_c"));
    host::posix::signalProcesses(programs, SIGKILL);
    host::posix::awaitEnds(programs, std::chrono::seconds(5));
}

bool E2eTest::exists(const std::string& relative) const { return access(path(relative).c_str(), F_OK) == 0; }

// Relies on the tool's exit status: 0 means the query found something. An empty value asks about
// the key alone.
bool E2eTest::registryHas(const std::string& key, const std::string& value) {
    std::vector<std::string> args{"reg", "query", key};
    if (!value.empty()) args.insert(args.end(), {"/v", value});
    return prefixTool(args) == 0;
}

bool E2eTest::waitFor(const std::function<bool()>& condition, int ms) { return watcher_.waitFor(condition, ms); }

std::vector<Record> E2eTest::records() const {
    std::vector<Record> out;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) {
        // "TIME PID PPID", then a tab before each argument.
        std::istringstream fields(line);
        Record record{};
        std::string field;
        std::getline(fields, field, '\t');
        // The first word, the time, is read into field merely to get past it, and the second is
        // the pid. The stream has its own copy of the text, so overwriting field does no harm. For
        // "12 400 399", a tab and "open", the record has pid 400 and one argument, "open".
        std::istringstream(field) >> field >> record.pid;
        while (std::getline(fields, field, '\t')) record.args.push_back(field);
        out.push_back(record);
    }
    return out;
}

// Waits for exactly one icon. Two icons give 0 just as none do, so a leftover or doubled icon
// shows up as a failure.
xcb_window_t E2eTest::waitOneIcon() {
    std::vector<xcb_window_t> icons;
    waitFor([&] { return (icons = probe.dockedIcons()).size() == 1; });
    return icons.size() == 1 ? icons[0] : 0;
}

std::vector<xcb_window_t> E2eTest::topLevels() {
    std::vector<xcb_window_t> windows;
    // A frame holds its client a level or two down; the client alone carries WM_CLASS.
    std::function<bool(xcb_window_t, int)> client = [&](xcb_window_t window, int depth) {
        if (!probe.stringProperty(window, "WM_CLASS").empty()) {
            windows.push_back(window);
            return true;
        }
        if (depth == 0) return false;
        for (xcb_window_t child : probe.children(window))
            if (client(child, depth - 1)) return true;
        return false;
    };
    for (xcb_window_t window : probe.children(probe.root())) client(window, 2);
    return windows;
}

// Climbs to the ancestor that is a direct child of the root. Without a window manager's frame this
// is the window itself. A parent of 0 ends the climb as well.
xcb_window_t E2eTest::frameOf(xcb_window_t window) {
    for (xcb_window_t parent = probe.parent(window); parent && parent != probe.root(); parent = probe.parent(window))
        window = parent;
    return window;
}

// Having the focus is not enough: no viewable window higher in the stack may overlap the frame.
// The frame is looked up because the root's children are stacked against each other, and a framed
// client is not among them.
bool E2eTest::focusedOnTop(xcb_window_t window) {
    if (!window || probe.inputFocus() != window) return false;
    const xcb_window_t frame = frameOf(window);
    const std::vector<xcb_window_t> stack = probe.children(probe.root());
    const auto place = std::find(stack.begin(), stack.end(), frame);
    if (place == stack.end()) return false;
    const host::Rect covered = probe.geometry(frame);
    // The root's children are listed from bottom to top, so what follows the frame lies above it.
    // Right and bottom edges are exclusive: a window starting at x = 100 does not overlap a frame
    // whose right edge is 100.
    for (auto above = place + 1; above != stack.end(); ++above) {
        const host::Rect r = probe.geometry(*above);
        const bool overlaps = r.left < covered.right && covered.left < r.right && r.top < covered.bottom &&
                              covered.top < r.bottom;
        if (overlaps && probe.viewable(*above)) return false;
    }
    return true;
}

xcb_window_t E2eTest::waitActiveTopLevel(const std::string& wmClass, const std::string& title) {
    const xcb_window_t window = waitTopLevel(wmClass, title);
    // A failure is recorded but the window is still returned, so the test continues. If no window
    // was found, this second wait runs out too, since focusedOnTop refuses 0.
    EXPECT_TRUE(waitFor([&] { return focusedOnTop(window); }))
        << title << " is not focused on top (focus " << probe.inputFocus() << ", window " << window << ")";
    return window;
}

xcb_window_t E2eTest::findTopLevel(const std::string& wmClass, const std::string& title) {
    for (xcb_window_t window : topLevels()) {
        // Hidden windows do not count here, unlike in anyTopLevel, which finds a window whether it
        // is shown or not. An empty title accepts any title.
        if (probe.viewable(window) && classPart(probe, window) == wmClass &&
            (title.empty() || probe.stringProperty(window, "WM_NAME") == title))
            return window;
    }
    return 0;
}

xcb_window_t E2eTest::anyTopLevel(const std::string& wmClass) {
    for (xcb_window_t window : topLevels())
        if (classPart(probe, window) == wmClass) return window;
    return 0;
}

xcb_window_t E2eTest::waitTopLevel(const std::string& wmClass, const std::string& title) {
    xcb_window_t found = 0;
    waitFor([&] { return (found = findTopLevel(wmClass, title)) != 0; });
    return found;
}

bool E2eTest::hotKeyHeld() { return grabs.keyGrabbed(probe.keycode(0xffc9), XCB_MOD_MASK_CONTROL); }  // XK_F12

// A menu can be visible before it holds the input grab, so this is the point to wait for before
// sending it input. A popup of 0 fails at once instead of using up the timeout.
bool E2eTest::waitMenuReady(xcb_window_t popup) {
    return popup != 0 && waitFor([&] { return grabs.inputGrabbedBy(popup); });
}

void E2eTest::pressHotKey() {
    probe.key(0xffe3, true);  // XK_Control_L
    probe.tap(0xffc9);        // XK_F12
    // Control is released after the tap, so that it is down for the whole keystroke and does not
    // modify the input that follows.
    probe.key(0xffe3, false);
    probe.sync();
}

// Clicks the middle of the window: with its origin at (100, 50) and a size of 20 by 20, the
// pointer goes to (110, 60). The pointer must be there before the press, because the server
// delivers a button event to what lies under it.
void E2eTest::pressOn(xcb_window_t window, int button) {
    const host::Point origin = probe.rootOrigin(window);
    const host::Rect size = probe.geometry(window);
    probe.moveTo({origin.x + size.width() / 2, origin.y + size.height() / 2});
    probe.button(button, true);
    probe.button(button, false);
    probe.sync();
}

std::vector<pid_t> E2eTest::zombieChildren(pid_t parent) const {
    std::vector<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // pid (comm) state ppid: comm may hold spaces, so read after its closing parenthesis.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state == 'Z') zombies.push_back(pid_t(std::atoi(text.c_str())));
    }
    return zombies;
}

// Does nothing unless an artifacts folder is set. The test's name is part of the file name, so
// tests using the same picture name do not overwrite each other. Waiting for the tool makes sure
// the picture is taken before the test changes the screen again.
void E2eTest::screenshot(const std::string& name) {
    const char* artifacts = std::getenv("HARNOLT_ARTIFACTS");
    if (!artifacts || !*artifacts) return;
    std::filesystem::create_directories(artifacts);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string file = std::string(artifacts) + "/e2e-" + test->name() + "-" + name + ".png";
    Process shot({"import", "-window", "root", file}, {"DISPLAY=" + server.name()}, prefix_ + ".log");
    EXPECT_EQ(shot.waitExit(), 0) << "screenshot " << file;
}

}  // namespace e2e
