#include "wine_fixture.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The 64-bit loader starts 32-bit programs through the 32-bit one, as a 64-bit Windows does
// under WoW64; a pure 32-bit prefix has the 32-bit loader alone.
constexpr const char* kLoader64 = "/usr/lib/wine/wine64";
constexpr const char* kLoader32 = "/usr/lib/wine/wine";
constexpr const char* kServer = "/usr/lib/wine/wineserver";
// What sends no event (a file written, a registry value gone) is looked at again after this long.
constexpr int kTurnMillis = 50;

// Never negative, because poll would take a negative timeout as a wait without end.
int millisLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// An unset variable and an empty one both give "", so callers need only ask empty().
std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The Windows form of a host path, on Wine's drive Z: (the host's /).
std::string onDriveZ(std::string path) {
    // For example, /tmp/a/record.txt becomes Z:\tmp\a\record.txt.
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

const char* loader() { return wineRun().prefix == PrefixKind::Win32 ? kLoader32 : kLoader64; }

// Whether a Windows executable is a 32-bit one (PE32 for the i386), from its headers.
bool is32BitExecutable(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char dos[64] = {};
    if (!in.read(dos, sizeof dos)) return false;
    std::uint32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 0x3c, 4);
    char pe[6] = {};
    if (!in.seekg(peOffset) || !in.read(pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0) return false;
    return static_cast<unsigned char>(pe[4]) == 0x4c && static_cast<unsigned char>(pe[5]) == 0x01;
}

}  // namespace

WineRun& wineRun() {
    static WineRun run;
    return run;
}

std::optional<std::string> kernelRefuses(const std::string& executable) {
    // The child tells a failed exec's errno through a pipe that a successful exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return "no pipe: " + std::string(std::strerror(errno));
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        char* const argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("--version"), nullptr};
        execv(executable.c_str(), argv);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    const bool failed = child > 0 && read(report[0], &error, sizeof error) == sizeof error;
    close(report[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (!failed || error != ENOEXEC) return std::nullopt;
    return "this machine's kernel runs no 32-bit executables (" + executable + ": " + std::strerror(error) + ")";
}

void WineTest::SetUp() {
    const std::string programs = wineRun().programs;
    const std::string prefixTemplate =
            wineRun().prefix == PrefixKind::Win32 ? HARNOLT_WINE32_PREFIX_TEMPLATE : HARNOLT_WINE_PREFIX_TEMPLATE;
    programs32Bit_ = is32BitExecutable(programs + "/harnolt.exe");
    // 32-bit programs need the 32-bit loader in either kind of prefix. The check wine32_kernel
    // says once why these tests are skipped.
    if (programs32Bit_ || wineRun().prefix == PrefixKind::Win32) {
        if (auto refused = kernelRefuses(kLoader32)) GTEST_SKIP() << *refused;
    }
    if (!fs::exists(programs + "/harnolt.exe") || !fs::exists(prefixTemplate + "/system.reg")) {
        // CI builds the Windows presets first and wants these tests run, not skipped.
        if (!setting("HARNOLT_REQUIRE_WINE").empty())
            FAIL() << "no Windows programs in " << programs << " or no prefix in " << prefixTemplate;
        GTEST_SKIP() << "build the windows-x86_64 and windows-i686 presets first (" << programs << ")";
    }
    std::string folder = fs::temp_directory_path().string() + "/harnolt-wine-XXXXXX";
    if (!mkdtemp(folder.data())) throw std::runtime_error("no temporary folder");
    prefix_ = folder + "/prefix";
    record_ = folder + "/record.txt";
    fs::copy(prefixTemplate, prefix_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Installed by hand, as the README says: the programs in the Windows folder (and the tests'
    // helpers), the build's .reg file beside them for Wine's reg to import.
    for (const char* file : {"recorder.exe", "tray_logger.exe", "control_rects.exe"})
        fs::copy_file(programs + "/" + file, prefix_ + "/drive_c/windows/" + file);
    if (installByHand) {
        for (const char* file : {"harnolt.exe", "harnuninst.exe", "harnolt.reg"})
            fs::copy_file(programs + "/" + file, prefix_ + "/drive_c/windows/" + file);
    } else if (fs::exists(programs + "/harnolt-setup.exe")) {
        fs::copy_file(programs + "/harnolt-setup.exe", prefix_ + "/drive_c/harnolt-setup.exe");
    }
    tray = host::x11::testing::startTray(server.name(), probe);
}

WineTest::~WineTest() {
    if (prefix_.empty()) return;
    endWineSession();
    const std::string artifacts = setting("HARNOLT_ARTIFACTS");
    std::error_code ignored;
    if (HasFailure() && !artifacts.empty()) {
        fs::create_directories(artifacts, ignored);
        fs::copy_file(prefix_ + "/../wine.log", artifacts + "/" + artifactName() + ".log",
                      fs::copy_options::overwrite_existing, ignored);
    }
    fs::remove_all(fs::path(prefix_).parent_path(), ignored);
}

void WineTest::endWineSession() {
    // The prefix's server ends every Windows process of the prefix (Wine's own services too).
    Process({kServer, "-k"}, environment(), prefix_ + "/../wine.log").waitExit();
    Process({kServer, "-w"}, environment(), prefix_ + "/../wine.log").waitExit();
}

std::vector<std::string> WineTest::environment() const {
    std::vector<std::string> settings{"WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "DISPLAY=" + server.name(),
                                      "HARNOLT_RECORD=" + onDriveZ(record_)};
    settings.insert(settings.end(), extraEnvironment.begin(), extraEnvironment.end());
    return settings;
}

std::string WineTest::artifactName() const {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (!programs32Bit_) return "wine-" + test;
    return std::string("wine32-") + (prefix64Bit() ? "wow64-" : "win32-") + test;
}

std::vector<std::string> WineTest::commandLine(const std::string& program, const std::vector<std::string>& args) const {
    const bool named = program.find('.') == std::string::npos || program.find('\\') != std::string::npos;
    std::vector<std::string> argv{loader(), named ? program : "C:\\windows\\" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Process WineTest::start(const std::string& program, const std::vector<std::string>& args) {
    return Process(commandLine(program, args), environment(), prefix_ + "/../wine.log");
}

std::string WineTest::outputOf(const std::string& program, const std::vector<std::string>& args) {
    const std::string log = prefix_ + "/../output.txt";
    fs::remove(log);
    Process(commandLine(program, args), environment(), log).waitExit();
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int WineTest::reg(const std::vector<std::string>& args) {
    auto status = start("reg", args).waitExit();
    // Without an exit status the result is -1, which no caller can mistake for the 0 of success.
    return status ? *status : -1;
}

bool WineTest::registryHas(const std::string& key, const std::string& value) {
    std::vector<std::string> query{"query", key};
    if (!value.empty()) query.insert(query.end(), {"/v", value});
    if (!prefix64Bit()) return reg(query) == 0;
    for (const char* view : {"/reg:32", "/reg:64"}) {
        query.push_back(view);
        if (reg(query) == 0) return true;
        query.pop_back();
    }
    return false;
}

bool WineTest::exists(const std::string& relative) const { return access(path(relative).c_str(), F_OK) == 0; }

std::vector<pid_t> WineTest::windowsProcesses(const std::string& program) const {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string first;
        if (!std::getline(in, first, '\0')) continue;
        if (first.size() < program.size() || first.compare(first.size() - program.size(), program.size(), program) != 0)
            continue;
        // Other tests' prefixes run programs of the same names.
        std::ifstream environ(entry.path() / "environ");
        bool ours = false;
        for (std::string variable; std::getline(environ, variable, '\0');) ours = ours || variable == "WINEPREFIX=" + prefix_;
        if (ours) found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return found;
}

std::vector<std::string> WineTest::records() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The condition is looked at before the clock, so it gets at least one look even with ms at 0.
// Events are thrown away unread, so a condition must ask for state and not wait for an event.
bool WineTest::waitFor(const std::function<bool()>& condition, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        xcb_flush(probe.get());
        while (xcb_generic_event_t* e = xcb_poll_for_event(probe.get())) std::free(e);
        if (condition()) return true;
        if (millisLeft(end) == 0) return false;
        pollfd fd{xcb_get_file_descriptor(probe.get()), POLLIN, 0};
        // Sleeps for the shorter of the two: with 20 ms left it waits 20, with 3000 left it waits
        // 50.
        poll(&fd, 1, std::min(millisLeft(end), kTurnMillis));
    }
}

xcb_window_t WineTest::waitOneIcon() {
    std::vector<xcb_window_t> icons;
    waitFor([&] { return (icons = probe.dockedIcons()).size() == 1 && probe.viewable(icons[0]); });
    // None or several icons at the last look give 0.
    return icons.size() == 1 ? icons[0] : 0;
}

xcb_window_t WineTest::shownPopup(const std::string& program) {
    for (xcb_window_t window : probe.children(probe.root()))
        if (probe.overrideRedirect(window) && probe.viewable(window) &&
            probe.stringProperty(window, "WM_CLASS").find(program) != std::string::npos)
            return window;
    return 0;
}

// One look without waiting, and 0 when nothing matches, so callers wrap it in waitFor.
xcb_window_t WineTest::findTopLevel(const std::string& title) {
    for (xcb_window_t window : probe.children(probe.root()))
        if (probe.viewable(window) && probe.stringProperty(window, "WM_NAME") == title) return window;
    return 0;
}

bool WineTest::waitForText(xcb_window_t window) {
    return probe.waitForPixels(window, [&] {
        const host::Rect area = probe.geometry(window);
        const host::Image image = probe.pixels(window, {0, 0, area.width(), area.height()});
        // A pixel is dark when red, green and blue are each below 64: 0x202020 counts, 0x000080
        // does not.
        const auto dark = std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) {
            return ((pixel >> 16) & 0xFF) < 64 && ((pixel >> 8) & 0xFF) < 64 && (pixel & 0xFF) < 64;
        });
        return dark > 20;
    });
}

void WineTest::clickOn(xcb_window_t window, int button, int dx, int dy) {
    const host::Rect area = probe.geometry(window);
    const host::Point origin = probe.rootOrigin(window);
    // A negative offset means the middle of that axis: dx -1 on a window 100 wide lands at 50.
    probe.moveTo({origin.x + (dx < 0 ? area.width() / 2 : dx), origin.y + (dy < 0 ? area.height() / 2 : dy)});
    probe.button(button, true);
    probe.button(button, false);
    probe.sync();
}

void WineTest::pressHotKey() {
    constexpr xcb_keysym_t kControl = 0xffe3, kF12 = 0xffc9;
    // Control goes down before F12 and up after it, so that F12 arrives with Control held.
    probe.key(kControl, true);
    probe.tap(kF12);
    probe.key(kControl, false);
}

void WineTest::pressHotKeyOver(xcb_window_t icon) {
    const host::Point at = probe.rootOrigin(icon);
    probe.moveTo({at.x + 2, at.y + 2});
    EXPECT_TRUE(waitFor([&] { return shownPopup("explorer.exe") != 0; })) << "no tip on the icon";
    pressHotKey();
}

void WineTest::screenshot(const std::string& name) {
    const std::string artifacts = setting("HARNOLT_ARTIFACTS");
    if (artifacts.empty()) return;
    fs::create_directories(artifacts);
    const std::string file = artifacts + "/" + artifactName() + "-" + name + ".png";
    Process shot({"import", "-window", "root", file}, {"DISPLAY=" + server.name()}, prefix_ + "/../wine.log");
    EXPECT_EQ(shot.waitExit(), 0) << "screenshot " << file;
}

}  // namespace wine
