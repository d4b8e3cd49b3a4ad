#include "uninstaller_test_support.h"

#include <algorithm>
#include <map>

#include "win32/session.h"
#include "win32/window_calls.h"

namespace uninstaller_test {
namespace {

// The bar's procedure before the test's hook, and where the hook writes.
WNDPROC barProc = nullptr;
// Borrowed from the fixture: set once the bar is hooked, null again when run returns.
std::vector<int>* positions = nullptr;

// The original procedure runs first, so the position read is the one after the step. PBM_GETPOS
// comes back through this hook but is not PBM_STEPIT, so it records nothing.
LRESULT CALLBACK recordingBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcA(barProc, hwnd, message, wParam, lParam);
    if (message == PBM_STEPIT && positions) positions->push_back(static_cast<int>(win32::sendMessage(hwnd, PBM_GETPOS)));
    return result;
}

// Replaces value only where it is a whole argument, so 12 is not found inside 123. The search
// resumes at the replacement's start because neighbours share a comma: in ", 5, 5," the second
// match begins with the comma that ended the first.
void replaceArg(std::string& line, const std::string& value, const std::string& name) {
    for (const char* before : {"(", ", "}) {
        for (const char* after : {",", ")"}) {
            const std::string from = before + value + after;
            for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at))
                line.replace(at, from.size(), before + name + after);
        }
    }
}

}  // namespace

UninstallerTest::UninstallerTest() { seedStandardKeys(); }

std::string UninstallerTest::keyPath(const char* key, View view) {
    const bool wow64 = desktop.machine.windowsKind() == host::WindowsKind::Windows64Bit;
    const std::string path = key == std::string("Uninstall") ? UninstallKey : RunKey;
    if (!wow64 || view == View::Other) return path;
    return "SOFTWARE\\WOW6432Node" + path.substr(std::string("SOFTWARE").size());
}

void UninstallerTest::seedStandardKeys() {
    for (View view : {View::Own, View::Other})
        desktop.machine.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_LOCAL_MACHINE\\" + keyPath("Uninstall", view) + "]\n\n"
                                     "[HKEY_LOCAL_MACHINE\\" + keyPath("Run", view) + "]\n"
                                     "\"Other\"=\"C:\\\\other.exe\"\n");
}

void UninstallerTest::installFootprint(View view) {
    desktop.machine.addFile("C:\\WINDOWS\\harnolt.exe");
    desktop.machine.addFile("C:\\WINDOWS\\harnuninst.exe");
    desktop.machine.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_LOCAL_MACHINE\\" + keyPath("Uninstall", view) + "\\Harnolt]\n"
                                 "\"DisplayName\"=\"Harnolt\"\n\n"
                                 "[HKEY_LOCAL_MACHINE\\" + keyPath("Run", view) + "]\n"
                                 "\"Harnolt\"=\"C:\\\\WINDOWS\\\\harnolt.exe\"\n");
}

void UninstallerTest::findDialogFirst() {
    desktop.user.run(
            [this](host::MemoryDisplay&) {
                HWND dialog = GetActiveWindow();
                windows.dialog = dialog;
                windows.progress = GetDlgItem(dialog, IDC_PROGRESS);
                windows.status = GetDlgItem(dialog, IDC_STATUS);
                windows.button = GetDlgItem(dialog, IDOK);
                windows.icon = HICON(static_cast<std::uint32_t>(win32::sendMessage(dialog, WM_GETICON, ICON_BIG)));
                // On failure this leaves the lambda at once, so the bar is never hooked through a
                // null handle.
                ASSERT_TRUE(windows.progress);
                barProc = reinterpret_cast<WNDPROC>(
                        SetWindowLongPtrA(windows.progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingBarProc)));
                positions = &barPositions;
            },
            "find the dialog");
}

harness::RunResult UninstallerTest::run(const win32::ResourceModule* resources) {
    harness::RunResult r = desktop.run(
            [] { return WinMain(win32::session().instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT); },
            resources);
    // The fixture's vector dies with the test, and this pointer would outlive it.
    positions = nullptr;
    return r;
}

bool UninstallerTest::fileThere(const char* name) {
    // In the Windows directory as the machine reports it, joined as the uninstaller joins it.
    return desktop.machine.hasFile(desktop.machine.windowsDirectory().value_or("C:\\WINDOWS") + "\\" + name);
}

bool UninstallerTest::uninstallKeyThere(View view) {
    return desktop.machine.registry(host::Hive::LocalMachine).keyExists(keyPath("Uninstall", view) + "\\Harnolt");
}

bool UninstallerTest::runValueThere(View view) {
    return desktop.machine.registry(host::Hive::LocalMachine).value(keyPath("Run", view), "Harnolt").has_value();
}

std::vector<std::string> UninstallerTest::named(const std::vector<std::string>& journal) const {
    std::map<std::string, std::string> keys;
    std::vector<std::string> out;
    for (std::string line : journal) {
        for (const char* call : {"RegDeleteKeyA(", "RegDeleteKeyExA(", "RegDeleteValueA(", "RegCloseKey(", "RegOpenKeyExA(", "RegQueryValueExA("}) {
            if (line.rfind(call, 0) != 0) continue;
            const std::size_t open = line.find('(') + 1;
            const std::string handle = line.substr(open, line.find_first_of(",)", open) - open);
            if (handle.rfind("HKEY_", 0) == 0) continue;  // a predefined root keeps its name
            if (!keys.count(handle)) keys[handle] = "hkey" + std::to_string(keys.size() + 1);
            line = call + keys[handle] + line.substr(open + handle.size());
        }
        // The one kernel handle the uninstaller opens, its access token, and the system modules.
        for (auto [call, name] : {std::pair{"AdjustTokenPrivileges(", "token"}, std::pair{"CloseHandle(", "token"},
                                  std::pair{"GetProcAddress(", "module"}}) {
            if (line.rfind(call, 0) != 0) continue;
            const std::size_t open = line.find('(') + 1;
            line = call + std::string(name) + line.substr(line.find_first_of(",)", open));
        }
        replaceArg(line, std::to_string(windows.dialog.value), "dlg");
        replaceArg(line, std::to_string(windows.progress.value), "bar");
        replaceArg(line, std::to_string(windows.status.value), "status");
        // A message parameter, never an access mask of the registry calls.
        if (windows.icon && line.rfind("Reg", 0) != 0) {
            replaceArg(line, win32::journalArg(win32::Hex{windows.icon.value}), "icon");  // as a message parameter
            replaceArg(line, std::to_string(windows.icon.value), "icon");
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> UninstallerTest::removalCalls(const harness::RunResult& r) const {
    std::vector<std::string> lines = named(r.journal);
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("KillTimer(", 0) == 0; });
    auto base = std::find_if(first, lines.end(), [](const std::string& l) { return l.rfind("CWnd::OnTimer(", 0) == 0; });
    if (base != lines.end()) ++base;
    if (base != lines.end()) ++base;  // its default handling
    return {first, base};
}

std::string UninstallerTest::statusText() const {
    // Holds at most 127 characters and the terminator; longer text is cut.
    char text[128] = {};
    win32::sendMessage(windows.status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace uninstaller_test
