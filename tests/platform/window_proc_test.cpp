/*
 * Drives the window procedure with hand-made messages and checks what it leaves in the shared
 * window, display and pacing globals. Messages go straight into MainWndProc through the fixture's
 * Send, and the service calls it makes land in recorders that append to one text log, so a test
 * can compare call order and the active flag as a plain string. The fixture rebuilds the global
 * state before a test and resets the window state after it. Latched input needs AgeWindowLatches
 * between press and release, and the cursor tests depend on exact call counts since the last
 * reset.
 */
#include "platform/window_proc.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "platform/setup_state.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

// Log written by the recorders and compared by the tests. Tokens are separated by single spaces,
// so an expected string must match in order, number and sign.
std::string g_calls;
uint8_t g_lastKey = 0;

// A negative value means the service takes no argument and leaves the number out. With the game
// active, Note("I", 0) appends "I0+"; with it inactive, Note("P", -1) appends "P-". The sign
// therefore shows whether the flag had flipped before or after that call.
void Note(const char* what, int value) {
    if (!g_calls.empty()) g_calls += ' ';
    g_calls += what;
    if (value >= 0) g_calls += std::to_string(value);
    g_calls += MainWindow.AppActive ? "+" : "-";  // whether the game counted as active at that call
}

// The entries are bound by position. T, I, S and F have the same signature, so swapping two of
// them would still compile but would change which service a letter stands for in the expected
// strings. The last entry plays the key poll and returns whatever the test put in g_lastKey.
WindowProcCalls Recorders() {
    return WindowProcCalls{
        [] { Note("P", -1); },       [](int v) { Note("T", v); },
        [](int v) { Note("I", v); }, [](int v) { Note("S", v); },
        [](int v) { Note("F", v); }, []() -> uint8_t { return g_lastKey; },
    };
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetMainWindow();
        sys::CreateMainWindow("Quillfray 2", 300, 300, MainWndProc);
        ResetWindowProcState();
        WindowProcServices = Recorders();
        // Cleared after the window has been created and the state reset, so nothing logged by the
        // setup can show up in a test's expected string.
        g_calls.clear();
        g_lastKey = 0;
        // The tests below use 1 for windowed and 2 for full screen. Windowed is the default here,
        // and a test that needs full screen switches by itself.
        DisplayMode.DisplayModeFlags = 1;
        DisplayMode.DisplayBpp = 16;
        // These two start at the opposite of what a display change must leave behind, so that test
        // sees a real transition.
        MainWindow.FrameRateApplied = 1;
        PacingFlags.RefreshMeasurePending = 0;
        ResetStartupState();
    }
    void TearDown() override {
        ResetWindowProcState();
        sys::ResetMainWindow();
        DisplayMode.DisplayModeFlags = 0;
        DisplayMode.DisplayBpp = 0;
    }
    // Calls the procedure directly instead of going through the message queue, so the return value
    // is the procedure's own answer and the effects are complete when it returns.
    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        return MainWndProc(nullptr, message, wParam, lParam);
    }
};

TEST_F(WindowProcTest, ActivationRowsCallTheirGroupInTheirOrder) {
    // The calls string also fixes when the flag flips: for WM_ACTIVATEAPP with 0, "T0+ S0+ F0+ I0+
    // P-" means four services run while the game still counts as active and P runs after it has
    // become inactive.
    struct Row {
        uint32_t message;
        uintptr_t wParam;
        int activeBefore;
        const char* calls;
        int activeAfter;
    };
    const Row rows[] = {
        {sys::WM_SIZE, sys::SIZE_MINIMIZED, 1, "P- T0- I0- S0- F0-", 0},
        {sys::WM_SIZE, sys::SIZE_MAXHIDE, 1, "P- T0- I0- S0- F0-", 0},
        {sys::WM_SIZE, sys::SIZE_RESTORED, 0, "I1+ S1+ T1+ F1+", 1},
        {sys::WM_SIZE, 2, 0, "I1+ S1+ T1+ F1+", 1},
        {sys::WM_ACTIVATE, 0, 1, "I0+", 1},
        {sys::WM_ACTIVATE, 1, 0, "I1-", 0},
        {sys::WM_ACTIVATE, 2, 0, "I1-", 0},
        {sys::WM_ACTIVATE, 0x10000, 1, "I0+", 1},  // inactive, high word minimised
        {sys::WM_ACTIVATEAPP, 0, 1, "T0+ S0+ F0+ I0+ P-", 0},
        {sys::WM_ACTIVATEAPP, 1, 0, "S1+ T1+ F1+ I1+", 1},
        {sys::WM_NCLBUTTONDOWN, 0, 1, "P- I0- S0- T0- F0-", 0},
        {sys::WM_ENTERMENULOOP, 0, 1, "P- I0- S0- T0- F0-", 0},
        {sys::WM_ENTERSIZEMOVE, 0, 1, "P- I0- S0- T0- F0-", 0},
        {sys::WM_EXITMENULOOP, 0, 0, "I1+ S1+ T1+ F1+", 1},
        {sys::WM_CAPTURECHANGED, 0, 0, "I1+ S1+ T1+ F1+", 1},
        {sys::WM_EXITSIZEMOVE, 0, 0, "I1+ S1+ T1+ F1+", 1},
        {sys::WM_DISPLAYCHANGE, 0, 1, "I0+ I1+", 1},
    };
    for (const Row& r : rows) {
        g_calls.clear();
        MainWindow.AppActive = r.activeBefore;
        // An arbitrary nonzero value: a restart of the schedule shows up as 0, and an untouched
        // schedule keeps 12345.
        PacingFlags.FrameScheduleTime = 12345;
        EXPECT_EQ(Send(r.message, r.wParam), 0) << r.message;
        EXPECT_EQ(g_calls, r.calls) << "message " << r.message << " wParam " << r.wParam;
        EXPECT_EQ(MainWindow.AppActive, r.activeAfter) << r.message;
        // Every change towards active restarts the frame schedule.
        const bool restarted =
            r.activeAfter == 1 && r.activeBefore == 0 && r.message != sys::WM_ACTIVATE;
        // Checked in both directions, so a row that must not restart the schedule fails if it
        // clears it.
        EXPECT_EQ(PacingFlags.FrameScheduleTime == 0, restarted) << r.message;
    }
}

TEST_F(WindowProcTest, DisplayChangeAsksForANewMeasurement) {
    Send(sys::WM_DISPLAYCHANGE);
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    EXPECT_EQ(MainWindow.FrameRateApplied, 0);
}

TEST_F(WindowProcTest, CloseIsRefusedUntilAQuitWasConfirmed) {
    EXPECT_EQ(Send(sys::WM_CLOSE), 1);
    sys::Message m;
    // An empty queue shows that the refused close did not post a quit message either.
    EXPECT_FALSE(sys::PeekMessage(&m));
    EXPECT_FALSE(sys::WindowDestroyed());

    MainWindow.QuitConfirmed = 1;
    EXPECT_EQ(Send(sys::WM_CLOSE), 0);
    EXPECT_TRUE(sys::WindowDestroyed());
    // GetMessage returns false when the message it takes out is WM_QUIT, yet it still fills in m,
    // which the next line reads.
    ASSERT_TRUE(sys::GetMessage(&m) == false);
    EXPECT_EQ(m.message, sys::WM_QUIT);
}

// The held fields hold different values, 1 for left and 2 for right, and MouseButtons combines
// them as bits: 1 | 2 = 3. Releasing left leaves 2, releasing right then leaves 0.
TEST_F(WindowProcTest, ButtonsKeepTheirOwnHeldValues) {
    Send(sys::WM_RBUTTONDOWN);
    EXPECT_EQ(MainWindow.RightButtonHeld, 2);
    Send(sys::WM_LBUTTONDOWN);
    EXPECT_EQ(MainWindow.LeftButtonHeld, 1);
    EXPECT_EQ(MainWindow.MouseButtons, 3);
    AgeWindowLatches();  // a poll has seen both presses: releases count at once
    Send(sys::WM_LBUTTONUP);
    EXPECT_EQ(MainWindow.MouseButtons, 2);
    EXPECT_EQ(MainWindow.LeftButtonHeld, 0);
    EXPECT_EQ(MainWindow.RightButtonHeld, 2);
    Send(sys::WM_RBUTTONUP);
    EXPECT_EQ(MainWindow.MouseButtons, 0);
    EXPECT_EQ(MainWindow.RightButtonHeld, 0);
}

// Each coordinate is a 16-bit half of lParam and has to be sign-extended. Here -5 travels as
// 0xFFFB.
TEST_F(WindowProcTest, MousePositionIsReadSigned) {
    Send(sys::WM_MOUSEMOVE, 0, sys::PackPoint(639, 479));
    EXPECT_EQ(MainWindow.MouseX, 639);
    EXPECT_EQ(MainWindow.MouseY, 479);
    // A captured mouse left of the window must not look like x = 65531.
    Send(sys::WM_MOUSEMOVE, 0, sys::PackPoint(-5, 7));
    EXPECT_EQ(MainWindow.MouseX, -5);
    EXPECT_EQ(MainWindow.MouseY, 7);
}

TEST_F(WindowProcTest, KeyCaptureCombinesTheMessageAndThePolledScanCode) {
    // Worked through: 0xC11C0003 without bits 30-31 is 0x011C0003, and the polled scan code 0x1C
    // goes into bits 8-15, giving 0x011C1C03.
    const intptr_t lp = static_cast<intptr_t>(0xC11C0003u);  // bits 30-31 and 8-15 dropped
    g_lastKey = 0x1C;
    Send(sys::WM_KEYDOWN, sys::VK_RETURN, lp);
    EXPECT_EQ(MainWindow.MenuKeyCapture, static_cast<int>(0x011C1C03u));
    // Released before a step has read it: cleared by the poll after that step.
    Send(sys::WM_KEYUP, sys::VK_RETURN, lp);
    EXPECT_EQ(MainWindow.MenuKeyCapture, static_cast<int>(0x011C1C03u));
    AgeWindowLatches();
    EXPECT_EQ(MainWindow.MenuKeyCapture, 0);
    // Released after a poll: at once.
    Send(sys::WM_KEYDOWN, sys::VK_RETURN, lp);
    AgeWindowLatches();
    EXPECT_EQ(MainWindow.MenuKeyCapture, static_cast<int>(0x011C1C03u));
    Send(sys::WM_KEYUP, sys::VK_RETURN, lp);
    EXPECT_EQ(MainWindow.MenuKeyCapture, 0);
    g_lastKey = 0;  // the poll found no press
    Send(sys::WM_KEYDOWN, sys::VK_RETURN, lp);
    EXPECT_EQ(MainWindow.MenuKeyCapture, 0);
    g_lastKey = 0x1C;
    // A marker value: key code 255 must leave the capture as it was, even though the poll has a
    // scan code to offer.
    MainWindow.MenuKeyCapture = 77;
    Send(sys::WM_KEYDOWN, 255, lp);
    EXPECT_EQ(MainWindow.MenuKeyCapture, 77);
}

// A result of 1 means the procedure swallowed the message, 0 that it did not. The five blocked
// system commands are blocked in full screen, and the SC_MOVE + 1 row pins down that the command
// is compared exactly, without masking its low bits.
TEST_F(WindowProcTest, SystemKeysAndCommands) {
    struct Row {
        uint32_t message;
        uintptr_t wParam;
        int modeFlags, bpp, filmsDone;
        intptr_t result;
        int resetPending;
    };
    const Row rows[] = {
        {sys::WM_SYSKEYDOWN, sys::VK_F10, 1, 16, 1, 1, 0},
        {sys::WM_SYSKEYDOWN, sys::VK_MENU, 1, 16, 1, 1, 0},
        {sys::WM_SYSKEYDOWN, sys::VK_RETURN, 1, 16, 1, 0, 1},
        {sys::WM_SYSKEYDOWN, sys::VK_RETURN, 1, 16, 0, 0, 0},  // films still running
        {sys::WM_SYSKEYDOWN, sys::VK_RETURN, 1, 32, 1, 0, 0},  // not a 16-bit display
        {sys::WM_SYSCOMMAND, sys::SC_MOVE, 2, 16, 1, 1, 0},
        {sys::WM_SYSCOMMAND, sys::SC_SIZE, 2, 16, 1, 1, 0},
        {sys::WM_SYSCOMMAND, sys::SC_MINIMIZE, 2, 16, 1, 1, 0},
        {sys::WM_SYSCOMMAND, sys::SC_MAXIMIZE, 2, 16, 1, 1, 0},
        {sys::WM_SYSCOMMAND, sys::SC_MONITORPOWER, 2, 16, 1, 1, 0},
        {sys::WM_SYSCOMMAND, sys::SC_CLOSE, 2, 16, 1, 0, 0},
        {sys::WM_SYSCOMMAND, sys::SC_RESTORE, 2, 16, 1, 0, 0},
        {sys::WM_SYSCOMMAND, sys::SC_MOVE + 1, 2, 16, 1, 0, 0},
        {sys::WM_SYSCOMMAND, sys::SC_MOVE, 1, 16, 1, 0, 0},  // windowed: passes
    };
    for (const Row& r : rows) {
        DisplayMode.DisplayModeFlags = r.modeFlags;
        DisplayMode.DisplayBpp = r.bpp;
        MainWindow.IntroFilmsDone = static_cast<uint8_t>(r.filmsDone);
        // Cleared per row, otherwise the 1 left by the accepted Return row would leak into the
        // rows after it.
        MainWindow.DisplayResetPending = 0;
        EXPECT_EQ(Send(r.message, r.wParam), r.result) << r.message << " " << r.wParam;
        EXPECT_EQ(MainWindow.DisplayResetPending, r.resetPending) << r.message << " " << r.wParam;
    }
}

TEST_F(WindowProcTest, WindowedSizeLimitsAreTheGameSize) {
    // The starting limits differ from 800 by 600, so a field the procedure skipped would be
    // noticed. Minimum and maximum end up equal, which pins the window to the game size.
    sys::MinMaxInfo info{10, 10, 5000, 5000};
    Startup.ScreenWidth = 800;
    Startup.ScreenHeight = 600;
    EXPECT_EQ(Send(sys::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info)), 0);
    EXPECT_EQ(info.minTrackWidth, 800);
    EXPECT_EQ(info.maxTrackWidth, 800);
    EXPECT_EQ(info.minTrackHeight, 600);
    EXPECT_EQ(info.maxTrackHeight, 600);
    DisplayMode.DisplayModeFlags = 2;
    sys::MinMaxInfo untouched{10, 10, 5000, 5000};
    Send(sys::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&untouched));
    EXPECT_EQ(untouched.maxTrackWidth, 5000);
}

TEST_F(WindowProcTest, CursorRuleTestsTheClientAreaOnEveryThirdMessage) {
    MainWindow.AppActive = 1;
    MainWindow.CursorOverWindow = 1;
    sys::SetNullClientArea(300, 300, false);
    EXPECT_EQ(Send(sys::WM_SETCURSOR), 1);  // count 0: tested
    EXPECT_EQ(MainWindow.CursorOverWindow, 0);
    sys::SetNullClientArea(300, 300, true);
    Send(sys::WM_SETCURSOR);
    // Counts 1 and 2 pass without a test, so the flag keeps its old 0 although the cursor is
    // inside again.
    Send(sys::WM_SETCURSOR);
    EXPECT_EQ(MainWindow.CursorOverWindow, 0);
    Send(sys::WM_SETCURSOR);  // count 3
    EXPECT_EQ(MainWindow.CursorOverWindow, 1);
    // Full screen: the counter stands still and nothing is tested.
    DisplayMode.DisplayModeFlags = 2;
    sys::SetNullClientArea(300, 300, false);
    // Six messages would cover two test slots in windowed mode, so a counter still running here
    // would clear the flag.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Send(sys::WM_SETCURSOR), 1);
    EXPECT_EQ(MainWindow.CursorOverWindow, 1);
}

TEST_F(WindowProcTest, LeavingTheWindowDropsHeldButtonsOnEveryTenthCall) {
    MainWindow.LeftButtonHeld = 1;
    MainWindow.RightButtonHeld = 2;
    MainWindow.MouseButtons = 3;
    sys::SetNullClientArea(300, 300, false);
    UpdateCursorInWindow();  // count 0
    EXPECT_EQ(MainWindow.CrosshairInWindow, 0);
    EXPECT_EQ(MainWindow.LeftButtonHeld, 0);
    EXPECT_EQ(MainWindow.RightButtonHeld, 0);
    // The held fields are dropped but the combined button bits stay as they were.
    EXPECT_EQ(MainWindow.MouseButtons, 3);
    sys::SetNullClientArea(300, 300, true);
    // Nine calls, counts 1 to 9, none of which looks at the client area.
    for (int i = 1; i < 10; ++i) UpdateCursorInWindow();
    EXPECT_EQ(MainWindow.CrosshairInWindow, 0);
    UpdateCursorInWindow();  // count 10
    EXPECT_EQ(MainWindow.CrosshairInWindow, 1);

    DisplayMode.DisplayModeFlags = 2;
    MainWindow.CrosshairInWindow = 0;
    sys::SetNullClientArea(300, 300, false);
    // This is count 11, not a tenth call, and the client area reports outside. Full screen still
    // sets the flag at once.
    UpdateCursorInWindow();
    EXPECT_EQ(MainWindow.CrosshairInWindow, 1);
}

}  // namespace
