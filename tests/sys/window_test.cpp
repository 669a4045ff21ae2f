/*
 * Drives the window layer with injected input events and checks the messages that come out. An
 * event goes in through InjectEvent, is turned into zero or more messages on a queue, and Drain
 * takes them off for comparison by id, wParam and lParam. Messages that the layer sends straight
 * to the window procedure do not pass through that queue; RecordingProc logs them in g_seen. One
 * fixture runs on the Null backend and one on SDL, and both reset the window and the log before a
 * test, since window, backend and log are shared by the whole process.
 */
#include "sys/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sys/backend.h"
#include "sys/window_manual.h"
#include "sys/window_sdl.h"

namespace {

constexpr uint32_t kPostedMessage = 0x0400;
// Draining the queue does not dispatch to the procedure, so an entry here means a direct send.
std::vector<sys::Message> g_seen;

// Logs before passing the message on, so a message sent from inside DefWindowProc lands after the
// one that caused it.
intptr_t RecordingProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    g_seen.push_back(sys::Message{window, message, wParam, lParam});
    return sys::DefWindowProc(window, message, wParam, lParam);
}

// PeekMessage leaves the message in place, so GetMessage has to follow to take it off; without it
// the loop would not end.
std::vector<sys::Message> Drain() {
    std::vector<sys::Message> out;
    sys::Message m;
    while (sys::PeekMessage(&m)) {
        sys::GetMessage(&m);
        out.push_back(m);
    }
    return out;
}

// Comparing the whole list of ids checks order, missing messages and extra messages in one step.
std::vector<uint32_t> Names(const std::vector<sys::Message>& messages) {
    std::vector<uint32_t> out;
    for (const auto& m : messages) out.push_back(m.message);
    return out;
}

// An unknown key name fails the test but does not stop it: the fatal ASSERT macros need a function
// that returns void.
int Scancode(const char* name) {
    const int s = sys::KeyScancodeByName(name);
    EXPECT_GE(s, 0) << name;
    return s;
}

class NullWindowTest : public ::testing::Test {
protected:
    // The 300 by 300 size matters to the tests: without a view mapping, coordinates are clamped to
    // 0..299.
    void SetUp() override {
        g_seen.clear();
        sys::ResetMainWindow();
        sys::CreateMainWindow("Quillfray 2", 300, 300, RecordingProc);
    }
    void TearDown() override { sys::ResetMainWindow(); }
};

TEST_F(NullWindowTest, CloseRequestIsNeverTheQuitItself) {
    sys::InjectEvent({sys::InputEvent::Close});
    const auto messages = Drain();
    EXPECT_EQ(Names(messages), std::vector<uint32_t>{sys::WM_CLOSE});
}

// Gaining focus reports the application before the window, losing it the window before the
// application. Three events thus give 2 + 2 + 1 messages, and wParam is 1 for the gain and 0 for
// the loss.
TEST_F(NullWindowTest, FocusGivesActivationInDesktopOrder) {
    sys::InjectEvent({sys::InputEvent::FocusGained});
    sys::InjectEvent({sys::InputEvent::FocusLost});
    sys::InjectEvent({sys::InputEvent::Minimized});
    const auto m = Drain();
    ASSERT_EQ(Names(m),
              (std::vector<uint32_t>{sys::WM_ACTIVATEAPP, sys::WM_ACTIVATE, sys::WM_ACTIVATE,
                                     sys::WM_ACTIVATEAPP, sys::WM_SIZE}));
    EXPECT_EQ(m[0].wParam, 1u);
    EXPECT_EQ(m[1].wParam, 1u);
    EXPECT_EQ(m[2].wParam, 0u);
    EXPECT_EQ(m[3].wParam, 0u);
    EXPECT_EQ(m[4].wParam, sys::SIZE_MINIMIZED);
}

TEST_F(NullWindowTest, PeekLeavesTheMessageAndQuitEndsGet) {
    sys::PostMessage(sys::WM_CLOSE, 0, 0);
    sys::PostQuitMessage(0);
    sys::Message m;
    ASSERT_TRUE(sys::PeekMessage(&m));
    // The second peek must return the same WM_CLOSE. Had the first one removed it, the quit would
    // be next.
    ASSERT_TRUE(sys::PeekMessage(&m));
    EXPECT_EQ(m.message, sys::WM_CLOSE);
    EXPECT_TRUE(sys::GetMessage(&m));
    EXPECT_EQ(m.message, sys::WM_CLOSE);
    // GetMessage returns false for the quit but still fills in the message. The quit is used up by
    // this, so the peek below finds nothing.
    EXPECT_FALSE(sys::GetMessage(&m));
    EXPECT_EQ(m.message, sys::WM_QUIT);
    EXPECT_FALSE(sys::PeekMessage(&m));
}

// The default handling of WM_CLOSE sends WM_DESTROY straight to the procedure, which is why g_seen
// is checked and not the queue. The second close finds the window already destroyed and adds
// nothing.
TEST_F(NullWindowTest, AcceptedCloseReleasesTheWindowAndSendsDestroyOnce) {
    EXPECT_EQ(sys::DefWindowProc(nullptr, sys::WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(sys::WindowDestroyed());
    sys::DefWindowProc(nullptr, sys::WM_CLOSE, 0, 0);
    ASSERT_EQ(Names(g_seen), std::vector<uint32_t>{sys::WM_DESTROY});
}

// A window destroyed from outside is the destroy of an accepted close, once, whichever came first.
TEST_F(NullWindowTest, AWindowDestroyedFromOutsideGivesOneDestroy) {
    // A destroy from outside travels through the queue, unlike the one from an accepted close. Two
    // events still give one message, and the later close leaves g_seen empty.
    sys::InjectEvent({sys::InputEvent::Destroyed});
    sys::InjectEvent({sys::InputEvent::Destroyed});
    EXPECT_EQ(Names(Drain()), std::vector<uint32_t>{sys::WM_DESTROY});
    EXPECT_TRUE(sys::WindowDestroyed());
    sys::DefWindowProc(nullptr, sys::WM_CLOSE, 0, 0);
    EXPECT_TRUE(g_seen.empty());

    // A new window clears the destroyed state for the opposite order: now the close comes first,
    // its WM_DESTROY goes to the procedure, and the outside event must queue nothing.
    sys::ResetMainWindow();
    sys::CreateMainWindow("Quillfray 2", 300, 300, RecordingProc);
    sys::DefWindowProc(nullptr, sys::WM_CLOSE, 0, 0);
    sys::InjectEvent({sys::InputEvent::Destroyed});
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(Names(g_seen), std::vector<uint32_t>{sys::WM_DESTROY});
}

TEST_F(NullWindowTest, MouseIsMappedThroughTheViewAndClamped) {
    struct Case {
        int x, y;
        int wantX, wantY;
    };
    // A 640 x 480 view shown at twice its size, 40 pixels from the window's left edge.
    sys::SetViewMapping({40, 0, 1280, 960, 640, 480});
    // Subtract the view's offset, scale, then clamp. For (680, 480): (680 - 40) * 640 / 1280 = 320
    // and 480 * 480 / 960 = 240. For (1319, 959) the last view pixel gives 1279 / 2 = 639 and 479,
    // rounded down. Points beside the view land on its nearest edge.
    const Case cases[] = {
        {40, 0, 0, 0},          {680, 480, 320, 240},  {0, -30, 0, 0},
        {5000, 5000, 639, 479}, {1319, 959, 639, 479},
    };
    for (const Case& c : cases) {
        sys::InjectEvent({sys::InputEvent::MouseMove, c.x, c.y});
        const auto m = Drain();
        // One move gives two messages, and the position is checked in the second, hence index 1
        // here and below.
        ASSERT_EQ(Names(m), (std::vector<uint32_t>{sys::WM_SETCURSOR, sys::WM_MOUSEMOVE}));
        EXPECT_EQ(m[1].lParam, sys::PackPoint(c.wantX, c.wantY)) << c.x << "," << c.y;
    }
    // The way back lands on the same game pixel wherever the view is shown at least 1:1.
    for (const sys::ViewMapping& v : {sys::ViewMapping{40, 0, 1280, 960, 640, 480},
                                      sys::ViewMapping{0, 10, 1024, 768, 640, 480}}) {
        sys::SetViewMapping(v);
        // The way out must not round down. In the 1.6 times view, game x 213 lies at 340.8: window
        // pixel 340 would map back to 212, while 341 maps back to 213.
        for (const auto& [gx, gy] : {std::pair{0, 0}, {639, 479}, {213, 50}, {1, 478}}) {
            int wx = 0, wy = 0;
            sys::GameToWindowPoint(gx, gy, &wx, &wy);
            sys::InjectEvent({sys::InputEvent::MouseMove, wx, wy});
            EXPECT_EQ(Drain()[1].lParam, sys::PackPoint(gx, gy))
                << v.outW << ": " << gx << "," << gy;
        }
    }
    // Without a mapping: window pixels, clamped to the client area.
    sys::SetViewMapping({});
    // The window is 300 pixels high, so y 400 becomes 299, and x -7 becomes 0.
    sys::InjectEvent({sys::InputEvent::MouseMove, -7, 400});
    EXPECT_EQ(Drain()[1].lParam, sys::PackPoint(0, 299));
}

TEST_F(NullWindowTest, ButtonsCarryTheLastPositionAndOnlyLeftAndRightCount) {
    sys::InjectEvent({sys::InputEvent::MouseMove, 12, 34});
    sys::InjectEvent({sys::InputEvent::ButtonDown, 1});
    sys::InjectEvent({sys::InputEvent::ButtonDown, 2});  // middle
    sys::InjectEvent({sys::InputEvent::ButtonDown, 3});
    sys::InjectEvent({sys::InputEvent::ButtonUp, 3});
    sys::InjectEvent({sys::InputEvent::ButtonUp, 1});
    auto m = Drain();
    // Drops the two messages of the move, leaving the button messages. Button 2 leaves no trace,
    // and the button events hold no coordinates, so (12, 34) must come from the earlier move.
    m.erase(m.begin(), m.begin() + 2);
    ASSERT_EQ(Names(m), (std::vector<uint32_t>{sys::WM_LBUTTONDOWN, sys::WM_RBUTTONDOWN,
                                               sys::WM_RBUTTONUP, sys::WM_LBUTTONUP}));
    EXPECT_EQ(m[0].lParam, sys::PackPoint(12, 34));
}

TEST_F(NullWindowTest, KeysArePackedAsOnThePc) {
    struct Case {
        const char* key;
        sys::InputEvent::Kind kind;
        int mods;
        uint32_t wantMessage;
        uintptr_t wantVk;
        uint32_t wantLParam;
    };
    // The lParam holds a repeat count of 1 in the low word, the scan code in bits 16 to 23, the
    // extended flag in bit 24, Alt in bit 29, the previous state in bit 30 and the release in bit
    // 31. So Return is 0x001C0001, Keypad Enter adds 0x01000000, and a release adds 0xC0000000.
    // F10 is a system key even without Alt, so its bit 29 stays clear.
    const Case cases[] = {
        {"Return", sys::InputEvent::KeyDown, 0, sys::WM_KEYDOWN, sys::VK_RETURN, 0x001C0001u},
        {"Keypad Enter", sys::InputEvent::KeyDown, 0, sys::WM_KEYDOWN, sys::VK_RETURN, 0x011C0001u},
        {"Return", sys::InputEvent::KeyUp, 0, sys::WM_KEYUP, sys::VK_RETURN, 0xC01C0001u},
        {"A", sys::InputEvent::KeyDown, sys::kKeyModRepeat, sys::WM_KEYDOWN, 'A', 0x401E0001u},
        {"Return", sys::InputEvent::KeyDown, sys::kKeyModAlt, sys::WM_SYSKEYDOWN, sys::VK_RETURN,
         0x201C0001u},
        {"F10", sys::InputEvent::KeyDown, 0, sys::WM_SYSKEYDOWN, sys::VK_F10, 0x00440001u},
        {"Left Alt", sys::InputEvent::KeyDown, sys::kKeyModAlt, sys::WM_SYSKEYDOWN, sys::VK_MENU,
         0x20380001u},
        {"Up", sys::InputEvent::KeyDown, 0, sys::WM_KEYDOWN, 0x26, 0x01480001u},
        // A key the PC keyboard does not have: scan code 0.
        {"Mute", sys::InputEvent::KeyDown, 0, sys::WM_KEYDOWN, 0, 0x00000001u},
    };
    for (const Case& c : cases) {
        sys::InjectEvent({c.kind, Scancode(c.key), c.mods});
        const auto m = Drain();
        ASSERT_EQ(m.size(), 1u) << c.key;
        EXPECT_EQ(m[0].message, c.wantMessage) << c.key;
        EXPECT_EQ(m[0].wParam, c.wantVk) << c.key;
        EXPECT_LT(m[0].wParam, 255u) << c.key;
        EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), c.wantLParam) << c.key;
    }
}

TEST_F(NullWindowTest, AFloodIsDeliveredInOrder) {
    // Moves must be neither merged nor dropped: 5000 events make 10000 messages, and the last one
    // carries x = 4999 % 300 = 199.
    for (int i = 0; i < 5000; ++i) sys::InjectEvent({sys::InputEvent::MouseMove, i % 300, 1});
    const auto m = Drain();
    ASSERT_EQ(m.size(), 10000u);
    EXPECT_EQ(m[9999].lParam, sys::PackPoint(4999 % 300, 1));
}

// The real translation under SDL's dummy video driver.
class SdlWindowTest : public ::testing::Test {
protected:
    // The old window is reset before the backend changes. Where SDL cannot open a window the test
    // is skipped, with the Null backend put back for the tests that follow.
    void SetUp() override {
        g_seen.clear();
        sys::ResetMainWindow();
        sys::SetBackend(sys::Backend::Real);
        if (!sys::CreateMainWindow("Quillfray 2", 300, 300, RecordingProc)) {
            sys::SetBackend(sys::Backend::Null);
            GTEST_SKIP() << "no SDL video driver";
        }
    }
    void TearDown() override {
        // The window goes first, while the backend that made it is still selected.
        sys::ResetMainWindow();
        sys::SetBackend(sys::Backend::Null);
    }
};

TEST_F(SdlWindowTest, HeadlessShowActivatesAndEventsTranslate) {
    ASSERT_NE(sys::SdlWindow(), nullptr);
    ASSERT_TRUE(sys::IsHeadless());
    sys::ShowMainWindow();
    auto m = Drain();
    // At least three, because the driver may add messages after the ones checked here.
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[0].message, sys::WM_ACTIVATEAPP);
    EXPECT_EQ(m[0].wParam, 1u);
    EXPECT_EQ(m[1].message, sys::WM_ACTIVATE);
    EXPECT_EQ(m[1].wParam, 1u);
    EXPECT_EQ(m[2].message, sys::WM_SIZE);
    EXPECT_EQ(m[2].wParam, sys::SIZE_RESTORED);

    sys::InjectEvent({sys::InputEvent::Close});
    sys::InjectEvent({sys::InputEvent::FocusLost});
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("Right"), 0});
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("Space"), 0});
    // This view is shown at twice its size, so the move to (100, 700) becomes (50, 350), and y is
    // then clamped to 299.
    sys::SetViewMapping({0, 0, 600, 600, 300, 300});
    sys::InjectEvent({sys::InputEvent::MouseMove, 100, 700});
    m = Drain();
    ASSERT_EQ(Names(m), (std::vector<uint32_t>{sys::WM_CLOSE, sys::WM_ACTIVATE, sys::WM_ACTIVATEAPP,
                                               sys::WM_KEYDOWN, sys::WM_KEYDOWN, sys::WM_SETCURSOR,
                                               sys::WM_MOUSEMOVE}));
    // Right is an extended key, so bit 24 is set beside scan code 0x4D; Space is not.
    EXPECT_EQ(static_cast<uint32_t>(m[3].lParam), 0x014D0001u);
    EXPECT_EQ(static_cast<uint32_t>(m[4].lParam), 0x00390001u);
    EXPECT_EQ(m[6].lParam, sys::PackPoint(50, 299));
}

TEST_F(SdlWindowTest, ANewViewUnderAStillMouseMovesThePointerAtOnce) {
    struct Case {
        sys::ViewMapping view;
        int wantX, wantY;
    };
    // The pointer rests at window pixel (400, 300) of a 640 x 480 view shown 1:1.
    const Case cases[] = {
        {{0, 0, 800, 600, 800, 600}, 400, 300},   // the switch to 800 x 600
        {{0, 0, 1024, 768, 640, 480}, 250, 187},  // a scaled full screen
        {{112, 0, 800, 600, 640, 480}, 230, 240},
    };
    // The second view gives 400 * 640 / 1024 = 250 and 300 * 480 / 768 = 187.5, cut to 187. The
    // third gives (400 - 112) * 640 / 800 = 230.4, cut to 230, and 300 * 480 / 600 = 240.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.outW);
        // Each round starts again from the 1:1 view, so the expected values do not depend on the
        // case before.
        sys::SetViewMapping({0, 0, 640, 480, 640, 480});
        sys::InjectEvent({sys::InputEvent::MouseMove, 400, 300});
        ASSERT_EQ(Drain().at(1).lParam, sys::PackPoint(400, 300));
        sys::SetViewMapping(c.view);
        const auto m = Drain();
        ASSERT_EQ(Names(m), (std::vector<uint32_t>{sys::WM_SETCURSOR, sys::WM_MOUSEMOVE}));
        EXPECT_EQ(m[1].lParam, sys::PackPoint(c.wantX, c.wantY));
        // The same view again says nothing new.
        sys::SetViewMapping(c.view);
        EXPECT_TRUE(Drain().empty());
    }
}

TEST_F(SdlWindowTest, MessagesKeepTheirSdlEventAndTypedTextComesAsAMessageOfItsOwn) {
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("Q"), 0});
    sys::InjectEvent({sys::InputEvent::MouseMove, 10, 20});
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "q");
    // Pushed straight into SDL's queue, past InjectEvent. SDL copies the event, and it comes out
    // as a WM_NULL whose only content is the attached event.
    SDL_PushEvent(&text);
    const auto m = Drain();
    ASSERT_EQ(Names(m), (std::vector<uint32_t>{sys::WM_KEYDOWN, sys::WM_SETCURSOR,
                                               sys::WM_MOUSEMOVE, sys::WM_NULL}));
    const auto event = [](const sys::Message& message) {
        SDL_Event e{};
        EXPECT_TRUE(message.native.present);
        // The message holds the event as raw bytes, so it is copied into a real SDL_Event before
        // its fields are read.
        std::memcpy(&e, message.native.bytes, sizeof e);
        return e;
    };
    EXPECT_EQ(event(m[0]).key.keysym.scancode, Scancode("Q"));
    // One message of the move carries it, so a reader sees it once.
    EXPECT_FALSE(m[1].native.present);
    EXPECT_EQ(event(m[2]).motion.x, 10);
    EXPECT_STREQ(event(m[3]).text.text, "q");
    // What the game posts itself has none.
    sys::PostMessage(kPostedMessage, 0, 0);
    EXPECT_FALSE(Drain().at(0).native.present);
}

TEST_F(NullWindowTest, ThePointerOverACoveredPixelIsOutsideTheClientArea) {
    sys::SetNullClientArea(300, 300, true);
    // Covers x 100..199 and y 0..49. The pointer at (150, 20) is inside it and counts as outside
    // the client area; (150, 80) is in the same columns but below it.
    sys::SetPointerCoveredTest([](int x, int y) { return x >= 100 && x < 200 && y < 50; });
    sys::InjectEvent({sys::InputEvent::MouseMove, 150, 20});
    Drain();
    EXPECT_FALSE(sys::CursorInClientArea());
    sys::InjectEvent({sys::InputEvent::MouseMove, 150, 80});
    Drain();
    EXPECT_TRUE(sys::CursorInClientArea());
    // The test function is global state, so it is removed before the next test moves the pointer.
    sys::SetPointerCoveredTest(nullptr);
}

}  // namespace
