/*
 * Drives the keyboard and mouse input without real hardware and checks what a game step sees
 * around a poll. Events go either straight into the null keyboard through NullPushKeyEvent, or
 * through InjectEvent into the null window, whose messages DispatchAll hands to MainWndProc.
 * PollInput then turns them into held keys, press marks and button edges, which the query
 * functions report. Input and window state is global, so tests reset it before and after, and
 * setup has to run in the order InitInput, CreateKeyboard, SetInputActive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display_state.h"
#include "platform/input.h"
#include "platform/window_proc.h"
#include "sys/input.h"
#include "sys/input_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    // CreateKeyboard fails while InitInput has not run, hence the order. A failed ASSERT here
    // makes GoogleTest skip the test body, so no test runs on half a setup.
    void SetUp() override {
        ResetInputState();
        ResetWindowProcState();
        ASSERT_EQ(InitInput(nullptr, nullptr), 0);
        ASSERT_EQ(CreateKeyboard(), 0);
        SetInputActive(1);
    }
    void TearDown() override {
        ResetInputState();
        ResetWindowProcState();
    }
    // A new main window and input state, for cases that go through the window layer.
    static void FreshWindowAndInput() {
        ResetWindowProcState();
        sys::ResetMainWindow();
        sys::CreateMainWindow("Quillfray 2", 300, 300, MainWndProc);
        ResetInputState();
    }
    // The same, with the keyboard made and input on.
    static void FreshWindowAndKeyboard() {
        // This also drops the keyboard SetUp made; CreateKeyboard returns 1 while one still
        // exists.
        FreshWindowAndInput();
        EXPECT_EQ(InitInput(nullptr, nullptr), 0);
        EXPECT_EQ(CreateKeyboard(), 0);
        SetInputActive(1);
    }
    // What the window layer has queued goes to the window procedure.
    static void DispatchAll() {
        sys::Message m;
        // PeekMessage only tells whether something waits, GetMessage takes it out. Asking again
        // after each dispatch also delivers what the window procedure queued while it ran.
        while (sys::PeekMessage(&m)) {
            sys::GetMessage(&m);
            sys::DispatchMessage(m);
        }
    }
};

// One step of a scripted session: an action on the device or a query with its answer.
struct Step {
    // Press and Release queue an event on the null device, while HeldNow sets the device's own key
    // state. For Active and HeldNow, want is the argument; for the queries it is the expected
    // answer.
    enum Op { Press, Release, Poll, Pressed, Down, Active, HeldNow, LastKey } op;
    int key = 0;
    int want = 0;
};

// Plays one script against freshly made input, so keys don't carry over from script to script. The
// index in a failure message counts from 0 over actions and queries alike.
void RunSteps(const std::string& name, const std::vector<Step>& steps) {
    ResetInputState();
    InitInput(nullptr, nullptr);
    CreateKeyboard();
    SetInputActive(1);
    int i = 0;
    for (const Step& s : steps) {
        switch (s.op) {
            case Step::Press:
                sys::NullPushKeyEvent(static_cast<uint8_t>(s.key), 0x80);
                break;
            case Step::Release:
                sys::NullPushKeyEvent(static_cast<uint8_t>(s.key), 0);
                break;
            case Step::HeldNow:
                sys::NullSetKeyDown(s.key, s.want != 0);
                break;
            case Step::Poll:
                PollInput();
                break;
            case Step::Active:
                SetInputActive(s.want);
                break;
            case Step::Pressed:
                EXPECT_EQ(KeyPressed(s.key) != 0, s.want != 0) << name << " step " << i;
                break;
            case Step::Down:
                EXPECT_EQ(KeyDown(s.key), s.want) << name << " step " << i;
                break;
            case Step::LastKey:
                EXPECT_EQ(GetLastKey(), s.want) << name << " step " << i;
                break;
        }
        ++i;
    }
}

TEST_F(KeyboardTest, WhatAPressReportsAcrossSteps) {
    using S = Step;
    constexpr int A = 0x1E, B = 0x30;
    // Asking doesn't use up the press but marks it as taken, and the next poll removes it. The key
    // stays at 0x80 because no release came.
    RunSteps("seen by every caller of one step, by none after the next poll", {{S::Press, A},
                                                                               {S::Poll},
                                                                               {S::Pressed, A, 1},
                                                                               {S::Pressed, A, 1},
                                                                               {S::Poll},
                                                                               {S::Pressed, A, 0},
                                                                               {S::Down, A, 0x80}});
    // Expiry starts with the first question: while the key is held, three polls pass and the press
    // still waits.
    RunSteps("pending until first asked",
             {{S::Press, A}, {S::Poll}, {S::Poll}, {S::Poll}, {S::Pressed, A, 1}});
    // Both events reach the same poll. Applying them at once would leave A up and hide the tap
    // from KeyDown, so the release waits: A is 0x80 after the first poll and 0 after the second.
    RunSteps("a tap between two polls is down for one step and pressed once", {{S::Press, A},
                                                                               {S::Release, A},
                                                                               {S::Poll},
                                                                               {S::Down, A, 0x80},
                                                                               {S::Pressed, A, 1},
                                                                               {S::Pressed, A, 1},
                                                                               {S::Poll},
                                                                               {S::Down, A, 0},
                                                                               {S::Pressed, A, 0},
                                                                               {S::Poll},
                                                                               {S::Pressed, A, 0}});
    // Unlike a held key's press, an unasked tap doesn't outlive its step, so it can't trigger
    // something much later.
    RunSteps("an untaken tap is gone after its step",
             {{S::Press, A}, {S::Release, A}, {S::Poll}, {S::Poll}, {S::Pressed, A, 0}});
    // The second press arrives while A still counts as down from the first tap, whose release is
    // being held over. It must be reported all the same.
    RunSteps("two taps in two intervals are two presses", {{S::Press, A},
                                                           {S::Release, A},
                                                           {S::Poll},
                                                           {S::Pressed, A, 1},
                                                           {S::Press, A},
                                                           {S::Release, A},
                                                           {S::Poll},
                                                           {S::Pressed, A, 1},
                                                           {S::Poll},
                                                           {S::Pressed, A, 0}});
    RunSteps("a held key stays held", {{S::Press, A},
                                       {S::Poll},
                                       {S::Poll},
                                       {S::Poll},
                                       {S::Down, A, 0x80},
                                       {S::Release, A},
                                       {S::Poll},
                                       {S::Down, A, 0}});
    // The window procedure reads a key-down's scan code before the step has run.
    RunSteps(
        "a tap read by GetLastKey names its key and is still down for the next step and "
        "its fire mapping",
        {{S::Press, A},
         {S::Release, A},
         {S::LastKey, 0, A},
         {S::Pressed, A, 1},
         {S::Poll},
         {S::Down, A, 0x80},
         {S::Pressed, A, 0},
         {S::Poll},
         {S::Down, A, 0},
         {S::LastKey, 0, 0}});
    RunSteps("released before anybody asked",
             {{S::Press, A}, {S::Poll}, {S::Release, A}, {S::Poll}, {S::Pressed, A, 0}});
    RunSteps("two keys keep their own marks", {{S::Press, A},
                                               {S::Press, B},
                                               {S::Poll},
                                               {S::Pressed, B, 1},
                                               {S::Poll},
                                               {S::Pressed, A, 1},
                                               {S::Pressed, B, 0}});
    // KeyDown answers a pair code when at least one of its keys is down. Swapping 0xB8 for 0x38
    // within one interval therefore keeps kKeyCodeEitherAlt at 0x80; it drops to 0 once 0x38 is up
    // too.
    RunSteps("pair codes answer KeyDown only", {{S::Press, 0xB8},
                                                {S::Press, 0x36},
                                                {S::Press, 0x9D},
                                                {S::Poll},
                                                {S::Down, kKeyCodeEitherAlt, 0x80},
                                                {S::Down, kKeyCodeEitherShift, 0x80},
                                                {S::Down, kKeyCodeEitherCtrl, 0x80},
                                                {S::Pressed, kKeyCodeEitherAlt, 0},
                                                {S::Pressed, kKeyCodeEitherCtrl, 0},
                                                {S::Release, 0xB8},
                                                {S::Press, 0x38},
                                                {S::Poll},
                                                {S::Down, kKeyCodeEitherAlt, 0x80},
                                                {S::Release, 0x38},
                                                {S::Poll},
                                                {S::Down, kKeyCodeEitherAlt, 0}});
    // SetInputActive(0) clears the marks at once, without a poll. B, pushed while input is off,
    // doesn't turn up after reactivation either.
    RunSteps("deactivation forgets every key", {{S::Press, A},
                                                {S::Poll},
                                                {S::Active, 0, 0},
                                                {S::Down, A, 0},
                                                {S::Pressed, A, 0},
                                                {S::Press, B},
                                                {S::Poll},
                                                {S::Down, B, 0},
                                                {S::Active, 0, 1},
                                                {S::Poll},
                                                {S::Down, B, 0}});
    // A is queued but not yet polled when SetInputActive runs with 2 and then 1. Neither call may
    // empty the queue, or the press would be lost.
    RunSteps("a repeated acquire keeps what waits",
             {{S::Press, A}, {S::Active, 0, 2}, {S::Active, 0, 1}, {S::Poll}, {S::Pressed, A, 1}});
    RunSteps("out-of-range codes",
             {{S::Press, A}, {S::Poll}, {S::Down, -1, 0}, {S::Down, 256, 0}, {S::Pressed, 999, 0}});
}

// After an overflow the queued events no longer tell the full story, so the poll takes the held
// keys from the device's own state and makes up no presses.
TEST_F(KeyboardTest, OverflowTakesTheKeyboardAsItIs) {
    constexpr int Left = 0xCB, Up = 0xC8;
    sys::NullPushKeyEvent(Left, 0x80);
    PollInput();
    ASSERT_EQ(KeyDown(Left), 0x80);
    // Its release is lost among more than 16 events.
    for (int i = 0; i < 16; ++i)
        sys::NullPushKeyEvent(static_cast<uint8_t>(0x10 + i % 2), (i % 2) ? 0 : 0x80);
    // The loop pushed 16 events, presses of 0x10 and releases of 0x11, so this is number 17 and
    // the next one number 18.
    sys::NullPushKeyEvent(Left, 0);
    sys::NullPushKeyEvent(Up, 0x80);
    // Up is the one key set in the device's own state. Hence the expectations below: Left is 0, Up
    // 0x80, and 0x10 is 0 in spite of its eight queued presses.
    sys::NullSetKeyDown(Up, true);
    PollInput();
    EXPECT_EQ(KeyDown(Left), 0);  // not stuck down
    EXPECT_EQ(KeyDown(Up), 0x80);
    EXPECT_EQ(KeyPressed(Up), 0);  // its press was never seen
    EXPECT_EQ(KeyDown(0x10), 0);
    int n = -1;
    // The result matters here, not n. Were the overflow still flagged, the next poll would take
    // the device state again and the press of 0x1E below would go unreported.
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Ok);  // overflow cleared
    sys::NullPushKeyEvent(0x1E, 0x80);
    PollInput();
    EXPECT_NE(KeyPressed(0x1E), 0);
}

// PollInput answers a lost device by acquiring it anew. The event queued before the loss is gone,
// so the key has to be pressed again to count.
TEST_F(KeyboardTest, LostInputIsReacquiredAndPolledAgain) {
    sys::NullPushKeyEvent(0x1E, 0x80);
    sys::NullLoseNextKeyRead();
    PollInput();
    EXPECT_TRUE(sys::KeyboardAcquired());
    EXPECT_EQ(KeyDown(0x1E), 0);  // lost with the device
    sys::NullPushKeyEvent(0x1E, 0x80);
    PollInput();
    EXPECT_EQ(KeyDown(0x1E), 0x80);
}

// GetLastKey gives the last key of a batch, here 0x30, which was queued after 0x1E. A release as
// the last event sets it back to 0, and at 0 the next call polls by itself.
TEST_F(KeyboardTest, LastKeyIsTheLastEventOfTheLatestPoll) {
    sys::NullPushKeyEvent(0x1E, 0x80);
    sys::NullPushKeyEvent(0x30, 0x80);
    EXPECT_EQ(GetLastKey(), 0x30);  // 0 before: polls itself
    EXPECT_EQ(GetLastKey(), 0x30);
    sys::NullPushKeyEvent(0x30, 0);
    PollInput();
    sys::NullPushKeyEvent(0x2C, 0x80);
    EXPECT_EQ(GetLastKey(), 0x2C);  // after a release the next call polls
}

// A button counts as pressed when it is down now and was up at the last poll. MouseButtons is a
// mask, 1 for left and 2 for right, written directly here in place of the window procedure.
TEST_F(KeyboardTest, MouseButtonEdgesFollowThePoll) {
    PollInput();  // both up: armed
    EXPECT_EQ(MouseButtonPressed(1), 0);
    MainWindow.MouseButtons = 1;
    EXPECT_EQ(MouseButtonPressed(1), 1);
    EXPECT_EQ(MouseButtonPressed(1), 1);  // taken, still this interval
    EXPECT_EQ(MouseButtonPressed(2), 0);
    PollInput();  // down at the poll: disarmed
    EXPECT_EQ(MouseButtonPressed(1), 0);
    MainWindow.MouseButtons = 3;
    EXPECT_EQ(MouseButtonPressed(2), 1);
    EXPECT_EQ(MouseButtonPressed(3), 0);
    MainWindow.MouseButtons = 0;
    PollInput();
    MainWindow.MouseButtons = 2;
    EXPECT_EQ(MouseButtonPressed(2), 1);
}

// Clicks through the null window and the window procedure, against the end-of-step poll. After
// each poll the fire mapping reads the held buttons, as the logic step does.
TEST_F(KeyboardTest, QuickClicksHoldTheirButtonThroughOnePoll) {
    // Here button is 1 for left and 3 for right, as the window layer numbers them; the mask read
    // after a poll shows the right button as 2.
    struct Event {
        enum Op { Down, Up, Poll } op;
        int button = 1;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<int> buttonsAfterPolls;
        int leftPresses;  // MouseButtonPressed(1) asked once before each poll
    };
    using E = Event;
    // In the first row press and release are both dispatched before the first poll. The release is
    // held back until that poll has passed, so the mask reads 1, then 0, 0. In the fourth row a
    // poll has already seen the press, so the release works without delay.
    const Case cases[] = {
        {"a click between two polls",
         {{E::Down}, {E::Up}, {E::Poll}, {E::Poll}, {E::Poll}},
         {1, 0, 0},
         1},
        {"two clicks in two intervals",
         {{E::Down}, {E::Up}, {E::Poll}, {E::Poll}, {E::Down}, {E::Up}, {E::Poll}, {E::Poll}},
         {1, 0, 1, 0},
         2},
        {"a held button stays held",
         {{E::Down}, {E::Poll}, {E::Poll}, {E::Poll}, {E::Up}, {E::Poll}},
         {1, 1, 1, 0},
         1},
        {"released after a poll: at once",
         {{E::Down}, {E::Poll}, {E::Up}, {E::Poll}, {E::Poll}},
         {1, 0, 0},
         1},
        {"the right button too", {{E::Down, 3}, {E::Up, 3}, {E::Poll}, {E::Poll}}, {2, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWindowAndInput();
        // No keyboard is made in this test; the mouse buttons work without one.
        InitInput(nullptr, nullptr);
        PollInput();
        std::vector<int> held;
        int presses = 0;
        for (const Event& e : c.events) {
            if (e.op == E::Poll) {
                DispatchAll();
                // Asked before the poll, because a poll that sees the button down disarms it. The
                // held row gives 1 + 0 + 0 + 0, hence its single press.
                presses += MouseButtonPressed(1);
                PollInput();
                held.push_back(MainWindow.MouseButtons);
                // The held fields carry the mask bit itself, so RightButtonHeld is 2 when down,
                // not 1.
                EXPECT_EQ(MainWindow.LeftButtonHeld, MainWindow.MouseButtons & 1);
                EXPECT_EQ(MainWindow.RightButtonHeld, MainWindow.MouseButtons & 2);
                continue;
            }
            sys::InjectEvent(
                {e.op == E::Down ? sys::InputEvent::ButtonDown : sys::InputEvent::ButtonUp,
                 e.button});
        }
        EXPECT_EQ(held, c.buttonsAfterPolls);
        EXPECT_EQ(presses, c.leftPresses);
    }
    ResetWindowProcState();
    sys::ResetMainWindow();
}

// The key-binding menu's capture through the null window, the window procedure and the
// end-of-step poll: what a step reads before each poll. A tap whose press and release both
// came before the step is read by that step once, under its own scan code.
TEST_F(KeyboardTest, TappedKeysReachTheMenuCaptureForOneStep) {
    struct Event {
        enum Op { Down, Up, Step } op;
        const char* key = "K";
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<int> scanCodesRead;  // bits 8-15 of the capture, at each step
    };
    using E = Event;
    // These are the codes expected in the capture. What gets injected is the window layer's scan
    // code, looked up by name in the loop below.
    constexpr int K = 0x25, J = 0x24, Esc = kKeyEscape;
    // When J is pressed while K is held, J replaces K in the capture, and after both releases it
    // reads 0. In the row with a tap just after another's step, K must show at the second step
    // although J's tap was held over by the first poll.
    const Case cases[] = {
        {"a tap between two steps", {{E::Down}, {E::Up}, {E::Step}, {E::Step}}, {K, 0}},
        {"a held key until its release",
         {{E::Down}, {E::Step}, {E::Step}, {E::Up}, {E::Step}},
         {K, K, 0}},
        {"two taps before one step: the later",
         {{E::Down}, {E::Up}, {E::Down, "J"}, {E::Up, "J"}, {E::Step}, {E::Step}},
         {J, 0}},
        {"a key pressed while another is held names itself",
         {{E::Down}, {E::Step}, {E::Down, "J"}, {E::Step}, {E::Up, "J"}, {E::Up}, {E::Step}},
         {K, J, 0}},
        {"a tap just after another's step",
         {{E::Down, "J"}, {E::Up, "J"}, {E::Step}, {E::Down}, {E::Up}, {E::Step}, {E::Step}},
         {J, K, 0}},
        {"Escape's tap, which cancels a capture",
         {{E::Down, "Escape"}, {E::Up, "Escape"}, {E::Step}},
         {Esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWindowAndKeyboard();
        std::vector<int> read;
        for (const Event& e : c.events) {
            if (e.op == E::Step) {
                DispatchAll();
                // A capture of 0x2500 would read as 0x25. The value is taken after the dispatch
                // has filled it and before PollInput, which ends the step.
                read.push_back((MainWindow.MenuKeyCapture >> 8) & 0xFF);
                PollInput();
                continue;
            }
            const int scancode = sys::KeyScancodeByName(e.key);
            ASSERT_GE(scancode, 0);
            sys::InjectEvent(
                {e.op == E::Down ? sys::InputEvent::KeyDown : sys::InputEvent::KeyUp, scancode});
        }
        EXPECT_EQ(read, c.scanCodesRead);
    }
    ResetWindowProcState();
    sys::ResetMainWindow();
}

// Alt+Return switches the display and nothing else: its Return is no key press of the game's
// (the menu would activate its focused item), also when a poll read the press before the
// window procedure saw the message. Where Alt+Return switches nothing, and for a Return without
// Alt, the press stays the game's; after the switch the next Return is the game's again.
TEST_F(KeyboardTest, AltReturnSwitchesTheDisplayAndIsNoKeyPressOfTheGames) {
    struct Case {
        const char* name;
        const char* key;
        int number;
        bool alt;
        int filmsDone;
        bool pollBeforeMessage;
        bool gameSeesPress;
        int resetPending;
    };
    // The first three rows vary the key and the order but agree in the result: no press for the
    // game and a display reset pending. The last two each lack one condition, finished films or
    // Alt, so the press goes through and nothing is pending.
    const Case cases[] = {
        {"Alt+Return", "Return", kKeyEnter, true, 1, false, false, 1},
        {"read by a poll first", "Return", kKeyEnter, true, 1, true, false, 1},
        {"the keypad's Enter", "Keypad Enter", kKeyPadEnter, true, 1, false, false, 1},
        {"films still running", "Return", kKeyEnter, true, 0, false, true, 0},
        {"Return alone", "Return", kKeyEnter, false, 1, false, true, 0},
    };
    // One key event through the window layer, as SDL delivers it; then a logic step's poll.
    const auto key = [&](int scancode, bool down, bool alt) {
        sys::InjectEvent({down ? sys::InputEvent::KeyDown : sys::InputEvent::KeyUp, scancode,
                          alt ? sys::kKeyModAlt : 0});
        DispatchAll();
        PollInput();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWindowAndKeyboard();
        DisplayMode.DisplayBpp = 16;
        MainWindow.IntroFilmsDone = static_cast<uint8_t>(c.filmsDone);
        const int scancode = sys::KeyScancodeByName(c.key);
        ASSERT_GE(scancode, 0);

        // One InjectEvent feeds both the keyboard device and the window's message queue. That
        // makes the early poll possible: it reads the press before the procedure has seen
        // Alt+Return, and the press must then be withdrawn after the fact.
        sys::InjectEvent({sys::InputEvent::KeyDown, scancode, c.alt ? sys::kKeyModAlt : 0});
        if (c.pollBeforeMessage) PollInput();
        DispatchAll();
        PollInput();
        EXPECT_EQ(KeyPressed(c.number) != 0, c.gameSeesPress);
        EXPECT_EQ(MainWindow.DisplayResetPending, c.resetPending);
        key(scancode, false, c.alt);
        PollInput();
        EXPECT_EQ(KeyDown(c.number), 0);

        // The same key without Alt counts again, so the switch must not leave the key blocked.
        key(scancode, true, false);
        EXPECT_NE(KeyPressed(c.number), 0) << "the next Return";
        key(scancode, false, false);
    }
    DisplayMode.DisplayBpp = 0;
    ResetWindowProcState();
    sys::ResetMainWindow();
}

// Takes the setup through its failures in turn: no interface yet, a device that won't open, and a
// keyboard that already exists. A plain TEST is needed because the fixture's SetUp would have made
// the keyboard first.
TEST(KeyboardSetupTest, FailuresLeaveInputOff) {
    ResetInputState();
    EXPECT_EQ(CreateKeyboard(), 1);  // no interface
    SetInputActive(1);
    PollInput();
    EXPECT_EQ(KeyDown(0x1E), 0);
    ASSERT_EQ(InitInput(nullptr, nullptr), 0);
    // A failed open must leave nothing behind, or the retry below would be refused as a second
    // keyboard.
    sys::NullFailKeyboardOpen(true);
    EXPECT_EQ(CreateKeyboard(), 1);
    sys::NullFailKeyboardOpen(false);
    EXPECT_EQ(CreateKeyboard(), 0);
    EXPECT_EQ(CreateKeyboard(), 1);  // already there
    // Creating a keyboard doesn't acquire it. The SetInputActive(1) above came before one existed
    // and isn't made up for later, so the device is still not acquired here.
    SetInputActive(7);               // not a state: nothing
    EXPECT_FALSE(sys::KeyboardAcquired());
    ResetInputState();
}

}  // namespace
