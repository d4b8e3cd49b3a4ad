/*
 * Checks the string class directly, and the application, window and dialog classes by calling
 * WinMain on the fixture's desktop. A window test puts its body in testApp.init, which
 * InitInstance calls; the bodies return FALSE, so the entry skips the message loop and ends with
 * ExitInstance's 0. Results leave the body through captured locals and the run's journal, and are
 * compared after the run. The one application object is shared by these tests, so each must leave
 * it without a body that refers to its own locals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/run_harness.h"
#include "mfc/afxwin.h"
#include "win32/session.h"

namespace {

// The test program's application object: each test says what InitInstance does.
class TestApp : public CWinApp {
public:
    // When empty, InitInstance returns FALSE and the run ends at once.
    std::function<BOOL(TestApp&)> init;
    BOOL InitInstance() override { return init ? init(*this) : FALSE; }
    DECLARE_MESSAGE_MAP()
};

// CWinApp's own table is empty, so without this entry ID_HELP would end in the default window
// procedure and OnHelp would not run.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

TestApp testApp;

// A window with a map of its own over CWnd's: timers and one command.
class TimerWnd : public CWnd {
public:
    std::vector<UINT_PTR> timers;
    CString text;

    // The order matters: DDX_Text fills text before DDV_MaxChars measures it. The window needs a
    // child with id 1, or the exchange fails.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1, text);
        DDV_MaxChars(pDX, text, 5);
    }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        timers.push_back(nIDEvent);
        // The base handler writes the OnTimer and Default journal lines that the chaining test
        // expects.
        CWnd::OnTimer(nIDEvent);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimerWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

HWND makeWindow() {
    WNDCLASSA wc{};
    // SubclassWindow keeps this procedure as the one that receives whatever the message map leaves
    // unhandled.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "MfcTestWindow", "test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

class MfcTest : public ::testing::Test {
protected:
    // The body captures locals of the test by reference, and testApp outlives them.
    void TearDown() override { testApp.init = nullptr; }
    harness::RunResult run() {
        return desktop.run([] { return WinMain(win32::session().instance(), nullptr, const_cast<LPSTR>(""), SW_SHOW); });
    }
    harness::MemoryDesktop desktop;
};

TEST(CStringTest, FormatsTextsOfAnyLength) {
    const CString directory(std::string(300, 'd'));
    CString path;
    path.Format("%s\\%s.exe #%d", directory, "harnolt", 7);
    // The backslash is 1, "harnolt.exe" is 11 and " #7" is 3, so the total is 315.
    EXPECT_EQ(path.GetLength(), 300 + 1 + 11 + 3);
    EXPECT_EQ(std::string(path), std::string(300, 'd') + "\\harnolt.exe #7");
    CString joined = CString("a") + "b" + CString("c");
    EXPECT_TRUE(joined == "abc");
}

TEST_F(MfcTest, FormatIsJournalledWithItsArguments) {
    testApp.init = [](TestApp&) {
        CString path;
        path.Format("%s\\harnolt.exe", CString("C:\\WINDOWS"));
        return FALSE;
    };
    harness::RunResult r = run();
    EXPECT_EQ(r.journal, std::vector<std::string>{"CString::Format(\"%s\\harnolt.exe\", \"C:\\WINDOWS\")"});
}

TEST_F(MfcTest, EntryEndsWithoutALoopWhenInitInstanceFailsAndStartsEachRunFresh) {
    testApp.init = [](TestApp& app) {
        EXPECT_EQ(app.m_pMainWnd, nullptr) << "left over from an earlier run";
        EXPECT_EQ(app.m_pszAppName, nullptr);
        // Static, because WinMain looks at the main window after this body has returned. It has no
        // window handle, so the entry does not call DestroyWindow on it.
        static CWnd leftover;
        app.m_pMainWnd = &leftover;
        return FALSE;
    };
    EXPECT_TRUE(run().endedWith(0));
    // The first run left m_pMainWnd set, so the null check in the body passes here because
    // BeginRun cleared it.
    harness::RunResult second = run();
    EXPECT_TRUE(second.endedWith(0)) << describe(second);
    EXPECT_TRUE(second.journal.empty()) << "no message loop, nothing else";
    testApp.m_pMainWnd = nullptr;
}

// A program may make a local window object its main window and leave before a window was made
// (a dialog whose template is missing): the entry must not reach the object afterwards.
TEST_F(MfcTest, AMainWindowObjectThatGoesAwayIsForgotten) {
    CWnd* mainAfterwards = nullptr;
    testApp.init = [&](TestApp& app) {
        {
            // DoModal gives up when it finds no template, so no WM_NCDESTROY comes and the
            // destructor at the closing brace is what clears m_pMainWnd.
            CDialog dialog(999);
            app.m_pMainWnd = &dialog;
            EXPECT_EQ(dialog.DoModal(), -1);
        }
        mainAfterwards = app.m_pMainWnd;
        return FALSE;
    };
    harness::RunResult r = run();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(mainAfterwards, nullptr);
}

TEST_F(MfcTest, MessageMapsChainToTheBaseAndDestroyingTheMainWindowForgetsIt) {
    std::vector<UINT_PTR> timers;
    testApp.init = [&](TestApp& app) {
        TimerWnd wnd;
        EXPECT_TRUE(wnd.SubclassWindow(makeWindow()));
        app.m_pMainWnd = &wnd;
        wnd.SetTimer(4, 10, nullptr);
        MSG msg;
        // One get and one dispatch stand in for the message loop; the test relies on the message
        // being the WM_TIMER of timer 4.
        GetMessageA(&msg, nullptr, 0, 0);
        DispatchMessageA(&msg);
        wnd.KillTimer(4);
        // A command the window has no entry for goes to the application's map.
        wnd.SendMessage(WM_COMMAND, ID_HELP, 0);
        // Destroyed while wnd is still attached, so WM_NCDESTROY reaches OnNcDestroy, which clears
        // both pointers checked below.
        wnd.DestroyWindow();
        timers = wnd.timers;
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_FALSE(wnd.m_hWnd);
        return FALSE;
    };
    harness::RunResult r = run();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(timers, std::vector<UINT_PTR>{4});
    // The journal also holds Win32 calls, so just the class library's own lines are kept, in their
    // order.
    const std::vector<std::string> own = [&] {
        std::vector<std::string> lines;
        for (const auto& l : r.journal)
            if (l.rfind("CWnd::", 0) == 0 || l.rfind("CWinApp::", 0) == 0) lines.push_back(l);
        return lines;
    }();
    EXPECT_EQ(own, (std::vector<std::string>{"CWnd::OnTimer(4)", "CWnd::Default(WM_TIMER)", "CWinApp::OnHelp()",
                                             "CWnd::Default(WM_NCDESTROY)"}));
}

TEST_F(MfcTest, SavingFailsWhenATextIsLongerThanItsLimit) {
    // Each starts as the opposite of what is expected, so a body that did not run cannot pass.
    BOOL shortSaved = FALSE, longSaved = TRUE;
    CString loaded;
    testApp.init = [&](TestApp&) {
        TimerWnd wnd;
        wnd.SubclassWindow(makeWindow());
        // For a child window the menu argument is its id: 1, the id that DoDataExchange asks for.
        HWND edit = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd, HMENU(1u), nullptr, nullptr);
        wnd.text = "abc";
        wnd.UpdateData(FALSE);
        SetWindowTextA(edit, "12345");
        shortSaved = wnd.UpdateData(TRUE);
        // Copied before the second save, which overwrites the member with "123456" even though it
        // fails.
        loaded = wnd.text;
        SetWindowTextA(edit, "123456");
        longSaved = wnd.UpdateData(TRUE);
        wnd.DestroyWindow();
        return FALSE;
    };
    harness::RunResult r = run();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(shortSaved);
    EXPECT_TRUE(loaded == "12345");
    EXPECT_FALSE(longSaved);
    EXPECT_EQ(r.journal.front(), "RegisterClassA(\"MfcTestWindow\")");
}

}  // namespace
