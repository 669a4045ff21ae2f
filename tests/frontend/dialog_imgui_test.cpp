// The dialogs on the real back end: Dear ImGui under SDL's dummy video driver on the software
// renderer, driven through the game's own window, message chain and display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "graphics/display.h"
#include "platform/input.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/backend.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_manual.h"
#include "sys/video_sdl.h"
#include "sys/window.h"
#include "sys/window_manual.h"
#include "sys/window_sdl.h"

namespace {

// The same blue in two forms: as a 16-bit pixel written to the work surface, and as the 24-bit
// value read back from the output. Change both together, or ShowsView stops matching.
constexpr uint16_t kViewColour = 0x001F;  // blue
constexpr uint32_t kViewArgb = 0x0000FF;
constexpr int kScanEscape = 0x01;
constexpr int kScanA = 0x1E;
constexpr int kScanF12 = 0x58;

// The states handed to ActivateInput, in order. The last one tells who has the keyboard: 0 while a
// dialog holds it, 1 when the game does.
std::vector<uintptr_t> Activations;

void Nothing() {}
void NothingInt(int) {}
uint8_t NoKey() {
    return 0;
}
// Records the state and also passes it on. Without the call to SetInputActive the game's input
// would not follow the dialogs, and the KeyPressed checks would mean nothing.
void ActivateInput(int state) {
    Activations.push_back(static_cast<uintptr_t>(state));
    SetInputActive(state);
}

// A presented frame, stored row by row. At drops the top byte, so alpha plays no part in a
// comparison; it does not check its coordinates.
struct Output {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
};

// Runs the dialogs as the game's loop would. Injected events become messages, Pump offers them to
// Dialogs and then to the window procedure, and Frame presents and reads the output back. The view
// is painted one flat colour, so a pixel of another colour means something was drawn over it.
class ImGuiDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        // GoogleTest still calls TearDown after a skip or a failed ASSERT in SetUp, so TearDown
        // has to work when no window or display was made.
        if (!driver || std::string(driver) != "dummy")
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
        sys::SetBackend(sys::Backend::Real);
        sys::ClearDialogBackend();
        // Again on the real back end: the whole reset above ran on the null one.
        ResetDialogManagerState();
        sys::DialogSetCodePage(1252);
        sys::UseNanosecondCounter();
        // Matches the nanosecond counter chosen above: 1,000,000,000 ticks make one second.
        Timers.TscTicksPerSecond = 1000000000;
        // Set before the window is created, so that MainWndProc already has its handlers for the
        // first messages.
        WindowProcServices = {Nothing, NothingInt, ActivateInput, NothingInt, NothingInt, NoKey};
        Activations.clear();
        window_ = sys::CreateMainWindow("Quillfray 2", 640, 480, MainWndProc);
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(InitInput(window_, nullptr), 0);
        ASSERT_EQ(CreateKeyboard(), 0);
        SetInputActive(1);
        ASSERT_EQ(InitDisplay(window_, Nothing), 0);
        ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
        // Centres the 640x480 view in the 1024x1024 surface, at 192 across and 272 down. Paint and
        // WorkSurface both start from these offsets.
        Video.ViewOffsetX = (1024 - 640) / 2;
        Video.ViewOffsetY = (1024 - 480) / 2;
        ASSERT_TRUE(sys::DialogStartBackend());
        sys::ShowMainWindow();
        Pump();
        // Showing the window can itself activate input, so the record is emptied again and a test
        // sees only the changes it causes.
        Activations.clear();
        Paint();
    }
    void TearDown() override {
        // Taken down in reverse: the dialogs while display and window still exist, then the
        // display, the input and the window. The null back end comes back after them, for the
        // tests that follow in the same process.
        ResetDialogManagerState();
        ShutdownDisplay();
        ResetInputState();
        sys::ResetMainWindow();
        ResetWindowProcState();
        sys::SetBackend(sys::Backend::Null);
        sys::ResetManualClock();
    }

    // Colours only the view and not the surface around it. The pitch counts 16-bit pixels here,
    // not bytes. An ASSERT that fails inside returns from Paint alone, and the calling test goes
    // on.
    static void Paint() {
        ASSERT_EQ(LockRenderTarget(), 0);
        for (int y = 0; y < Video.DisplayHeight; ++y)
            for (int x = 0; x < Video.DisplayWidth; ++x)
                Video.RenderTargetPixels[(Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                                         Video.ViewOffsetX + x] = kViewColour;
        ASSERT_EQ(UnlockRenderTarget(), 0);
    }
    static std::vector<uint16_t> WorkSurface() {
        std::vector<uint16_t> copy;
        EXPECT_EQ(LockRenderTarget(), 0);
        for (int y = 0; y < Video.DisplayHeight; ++y) {
            // Copied a row at a time, because a row of the surface is wider than the view. The
            // pixel pointer is read again under each lock and not kept.
            const uint16_t* row = Video.RenderTargetPixels +
                                  (Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                                  Video.ViewOffsetX;
            copy.insert(copy.end(), row, row + Video.DisplayWidth);
        }
        EXPECT_EQ(UnlockRenderTarget(), 0);
        return copy;
    }
    // The main loop's message handling: offered to the dialogs, else dispatched.
    static void Pump() {
        sys::Message m;
        while (sys::PeekMessage(&m)) {
            sys::GetMessage(&m);
            // A message a dialog takes is never dispatched, which is how typing in a dialog is
            // kept from the game.
            if (!Dialogs.ForwardMessage(m)) sys::DispatchMessage(m);
        }
        // Chat lines and list rows are posted, not added at once, so a test pumps before it counts
        // them.
        sys::DialogApplyPosts();
    }
    // One presented frame, read back.
    static Output Frame() {
        Output out;
        // Asked for before the present, since the capture applies to the next one.
        sys::VideoCaptureNextPresent();
        EXPECT_EQ(PresentFrame(0), 0);
        EXPECT_TRUE(sys::VideoCapturedOutput(&out.pixels, &out.w, &out.h))
            << "cooperative level " << TestCooperativeLevel() << " created "
            << DisplayMode.DisplayCreated;
        // Pumping after the present handles whatever the frame queued, so a button's command can
        // be read as soon as Frame returns.
        Pump();
        return out;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The middle of a control, in game pixels.
    static void ControlCentre(int slot, int control, int* x, int* y) {
        // Control positions in the layout start below the caption, so the caption height is added
        // to y but not to x. If the control is not found, the outputs keep their old values and
        // the test is marked as failed.
        const DialogHandle d = Dialogs.windows[slot];
        int dx = 0, dy = 0;
        sys::DialogPosition(d, &dx, &dy, nullptr, nullptr);
        const DialogLayout* layout = DialogLayoutFor(slot);
        for (size_t i = 0; i < layout->controlCount; ++i) {
            const DialogLayoutControl& c = layout->controls[i];
            if (c.id != control) continue;
            *x = dx + c.x + c.width / 2;
            *y = dy + sys::kDialogCaptionHeight + c.y + c.height / 2;
            return;
        }
        ADD_FAILURE() << "no control " << control;
    }
    static void MoveTo(int x, int y) {
        int wx = 0, wy = 0;
        // Events carry window coordinates while the tests think in game pixels, so the point is
        // converted first.
        sys::GameToWindowPoint(x, y, &wx, &wy);
        sys::InjectEvent({sys::InputEvent::MouseMove, wx, wy});
        Pump();
    }
    // A press and a release a frame apart, as a hand gives them.
    static void ClickAt(int x, int y) {
        MoveTo(x, y);
        // Dear ImGui works out what the mouse is over while it builds a frame, so the move gets a
        // frame of its own before the press.
        Frame();
        sys::InjectEvent({sys::InputEvent::ButtonDown, 1, 0});
        Pump();
        Frame();
        sys::InjectEvent({sys::InputEvent::ButtonUp, 1, 0});
        Pump();
        Frame();
    }
    static void Click(int slot, int control) {
        int x = 0, y = 0;
        ControlCentre(slot, control, &x, &y);
        ClickAt(x, y);
    }
    static void TypeText(const char* utf8) {
        // Injected keys carry no text, so the text event is pushed to SDL directly. Its buffer is
        // small and snprintf cuts what does not fit, so long input has to be sent in several
        // calls.
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        ev.text.windowID = SDL_GetWindowID(sys::SdlWindow());
        std::snprintf(ev.text.text, sizeof ev.text.text, "%s", utf8);
        SDL_PushEvent(&ev);
        Pump();
        Frames(2);
    }
    static void Key(const char* name) {
        KeyDownThenPoll(name);
        KeyUp(name);
    }
    // The game sees a press only while the key is held, so a test looks in between.
    static void KeyDownThenPoll(const char* name) {
        // The poll comes after the frame and before KeyUp, so KeyPressed can be read between the
        // two calls.
        sys::InjectEvent({sys::InputEvent::KeyDown, sys::KeyScancodeByName(name), 0});
        Pump();
        Frames(1);
        PollInput();
    }
    static void KeyUp(const char* name) {
        sys::InjectEvent({sys::InputEvent::KeyUp, sys::KeyScancodeByName(name), 0});
        Pump();
        Frames(1);
    }
    // Whether the output at a game pixel shows the view's flat colour.
    static bool ShowsView(const Output& out, int x, int y) {
        // The view is fitted into the output and may have borders, so the point is scaled inside
        // the fitted rectangle. With a rectangle 1280 wide starting at 0, game x 320 reads output
        // column 640.
        const sys::VideoRect r = sys::FitViewRect(out.w, out.h, 640, 480);
        const int ox = r.left + x * (r.right - r.left) / 640;
        const int oy = r.top + y * (r.bottom - r.top) / 480;
        return out.At(ox, oy) == kViewArgb;
    }
    static void DialogMiddle(int slot, int* x, int* y) {
        int dx = 0, dy = 0, w = 0, h = 0;
        sys::DialogPosition(Dialogs.windows[slot], &dx, &dy, &w, &h);
        *x = dx + w / 2;
        *y = dy + h / 2;
    }

    // Kept so that a test can call InitDisplay on the same window again. It is released through
    // sys::ResetMainWindow.
    void* window_ = nullptr;
};

// Opens one dialog of each kind used here and fills the lists. A failed ASSERT leaves only this
// function, so the caller carries on with fewer dialogs.
void OpenAll() {
    const char* texts[kNetOptionTextCount] = {"a", "b", "c", "d", "few", "some", "many"};
    Dialogs.NetOptionsBlock[kNetOptionLevel].range = 5;
    ASSERT_EQ(Dialogs.ShowTextInput("Name", "Ann", 10), 0);
    ASSERT_EQ(Dialogs.ShowHiScoreSend("Scores", "Ann", "Town", "a@b", 1200, 0), 0);
    ASSERT_EQ(Dialogs.ShowNetOptions("Options", texts), 0);
    ASSERT_EQ(Dialogs.ShowSession("Session", "Room", "pw", 0), 0);
    ASSERT_EQ(Dialogs.ShowSearchHost("Search", "127.0.0.1"), 0);
    ASSERT_EQ(Dialogs.ShowLocalChat("Chat"), 0);
    ASSERT_EQ(Dialogs.ShowInternetChat("Lobby"), 0);
    ASSERT_EQ(Dialogs.ShowConnecting("Wait"), 0);
    ASSERT_EQ(Dialogs.ShowMessage("Quillfray 2", "A message of some length that wraps."), 0);
    // Static because the lists are given its address, which has to stay valid after this function
    // returns. The same address also tells PostListRowText which row to change.
    static int rowData = 7;
    // Enough lines to fill the chat list, so the test can check that the count stops at
    // kChatListLines.
    for (int i = 0; i < 120; ++i)
        PostChatLine(DialogLocalChat, ("line " + std::to_string(i)).c_str());
    PostListRow(DialogLocalChat, kUserListView, "Bob", kListIconUser, &rowData);
    PostListRow(DialogSearchHost, kGameListView, "Game", kListIconOpenGame, &rowData);
    PostListRowText(DialogSearchHost, kGameListView, &rowData, 1, "3", kListIconOpenGame);
    PostListRow(DialogInternetChat, kGameListView, "Full", kListIconNotice, &rowData);
}

TEST_F(ImGuiDialogs, EveryDialogDrawsOverTheViewAndNeverIntoTheWorkSurface) {
    // Taken before any dialog opens, to be compared with the surface after all of them have been
    // drawn.
    const std::vector<uint16_t> before = WorkSurface();
    OpenAll();
    Pump();
    for (int slot = 0; slot < kDialogSlotCount; ++slot) {
        // Slots without a layout have no dialog to raise.
        if (!DialogLayoutFor(slot)) continue;
        SCOPED_TRACE(slot);
        // Each dialog on top in turn, shown a few frames.
        sys::DialogRaise(Dialogs.windows[slot]);
        Frames(2);
        const Output out = Frame();
        ASSERT_GT(out.w, 0);
        int x = 0, y = 0;
        DialogMiddle(slot, &x, &y);
        // The two checks belong together: the middle of the dialog must hide the view, while the
        // corner at 2, 2 must still show it. A frame cleared to another colour would pass the
        // first alone.
        EXPECT_FALSE(ShowsView(out, x, y));
        EXPECT_TRUE(ShowsView(out, 2, 2));
    }
    EXPECT_EQ(sys::DialogPostsDropped(), 0u);
    EXPECT_EQ(sys::DialogItemCount(Dialogs.windows[DialogLocalChat], kChatList), kChatListLines);
    EXPECT_TRUE(WorkSurface() == before) << "a dialog was drawn into the work surface";
    // With every dialog gone the view is all there is.
    ResetDialogManagerState();
    const Output out = Frame();
    EXPECT_TRUE(ShowsView(out, 320, 240));
}

TEST_F(ImGuiDialogs, APushedClickGivesTheButtonsCommandAndTypedTextReachesTheEdit) {
    ASSERT_EQ(Dialogs.ShowSearchHost("Search", "10.0.0.1"), 0);
    Frames(2);
    Click(DialogSearchHost, kSearchJoinButton);
    EXPECT_EQ(Dialogs.commands[DialogSearchHost], kSearchCommandJoin);
    // The toggle stays down.
    Click(DialogSearchHost, kSearchButton);
    EXPECT_EQ(Dialogs.commands[DialogSearchHost], kSearchCommandSearch);
    EXPECT_TRUE(DialogTestControl(DialogSearchHost, kSearchButton).checked);
    // The close box cancels.
    const DialogHandle d = Dialogs.windows[DialogSearchHost];
    int x = 0, y = 0, w = 0;
    sys::DialogPosition(d, &x, &y, &w, nullptr);
    // Aims 10 pixels in from the right edge and halfway down the caption, where the close box is.
    ClickAt(x + w - 10, y + sys::kDialogCaptionHeight / 2);
    EXPECT_EQ(Dialogs.windows[DialogSearchHost], 0u);
    EXPECT_EQ(Dialogs.completions[DialogSearchHost], DialogCancelled);

    // The name input takes the focus on its edit; typing goes there, Enter confirms.
    ASSERT_EQ(Dialogs.ShowTextInput("Name", "", 10), 0);
    // The edit needs a few frames to take the focus, and text typed before that would be lost.
    Frames(3);
    TypeText("Bob");
    TypeText(" Smithson-Jones");  // cut at the limit
    // The limit of 10 counts the whole text: "Bob" is 3, the space 1, and "Smiths" the remaining
    // 6.
    EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "Bob Smiths");
    Key("Return");
    char text[40] = {};
    // 1 means confirmed; the Escape test below gets -1 for a cancelled dialog.
    EXPECT_EQ(Dialogs.GetTextInputResult(text, sizeof text), 1);
    EXPECT_STREQ(text, "Bob Smiths");
}

TEST_F(ImGuiDialogs, TypingInADoubleByteCodePageKeepsWholeCharactersWithinTheLimit) {
    // Set before the dialog is shown, because its caption is given as bytes of this code page.
    sys::DialogSetCodePage(932);
    ASSERT_EQ(Dialogs.ShowTextInput("\x96\xbc\x91\x4f", "", 5), 0);  // "name" in Japanese
    Frames(3);
    // Two kanji of two bytes each; a character 932 lacks is not taken; a third kanji finds
    // one byte left and is not taken either.
    TypeText("\xe6\x97\xa5\xe6\x9c\xac");  // U+65E5 U+672C
    TypeText("\xe2\x82\xac");              // U+20AC
    TypeText("\xe8\xaa\x9e");              // U+8A9E
    // The edit holds code page bytes, not UTF-8: the six bytes typed first became these four, out
    // of a limit of five.
    EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "\x93\xfa\x96\x7b");
    // One byte still fits.
    TypeText("x");
    // The x ends the \x7b escape because it is not a hex digit; a letter from a to f there would
    // be read as part of the number.
    EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "\x93\xfa\x96\x7bx");
    Frames(1);
    sys::DialogSetCodePage(1252);
}

TEST_F(ImGuiDialogs, KeysInADialogNeverReachTheGameAndAClickOnTheGameGivesThemBack) {
    ASSERT_EQ(Dialogs.ShowTextInput("Name", "", 10), 0);
    Frames(2);
    // Guards the call to back(), which is undefined on an empty vector.
    ASSERT_FALSE(Activations.empty());
    EXPECT_EQ(Activations.back(), 0u);
    KeyDownThenPoll("A");
    // Read while the key is still held, so a zero means the press was kept from the game and not
    // that it was already over.
    EXPECT_EQ(KeyPressed(kScanA), 0);
    KeyUp("A");
    EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "");  // no text event pushed
    // A click on the game outside the dialog gives the keyboard back.
    ClickAt(5, 5);
    // A focus of 0 means no dialog has the keyboard. The dialog itself stays open, as the later
    // click on its edit needs.
    EXPECT_EQ(sys::DialogKeyboardFocus(), 0u);
    EXPECT_EQ(Activations.back(), 1u);
    KeyDownThenPoll("F12");
    // The same steps now do reach the game, which shows that the zero for A came from the routing
    // and not from a keyboard that reads nothing.
    EXPECT_NE(KeyPressed(kScanF12), 0);
    KeyUp("F12");
    // Clicked again, the dialog has the keys: Escape cancels it and never reaches the game.
    int x = 0, y = 0;
    ControlCentre(DialogTextInput, kTextInputEdit, &x, &y);
    ClickAt(x, y);
    EXPECT_EQ(sys::DialogKeyboardFocus(), Dialogs.windows[DialogTextInput]);
    KeyDownThenPoll("Escape");
    EXPECT_EQ(KeyPressed(kScanEscape), 0);
    KeyUp("Escape");
    char text[40];
    EXPECT_EQ(Dialogs.GetTextInputResult(text, sizeof text), -1);
    // Cancelling the dialog gives the keyboard back without another click on the game.
    EXPECT_EQ(Activations.back(), 1u);
}

TEST_F(ImGuiDialogs, ARendererRecreationKeepsTheDialogsCentredOnTheNewView) {
    ASSERT_EQ(Dialogs.ShowLocalChat("Chat"), 0);
    PostChatLine(DialogLocalChat, "hello");
    Frames(2);
    const DialogHandle d = Dialogs.windows[DialogLocalChat];
    sys::DialogMove(d, 10, 10);  // as if dragged away
    // The display made again at another size, as a change of resolution does.
    ShutdownDisplay();
    // Only the display is made again; the window and the open dialogs stay, so the old handle d
    // must remain valid.
    ASSERT_EQ(InitDisplay(window_, Nothing), 0);
    ASSERT_EQ(CreateDisplay(1, 800, 600, 16, 1024, 1024, 0), 0);
    Video.ViewOffsetX = (1024 - 800) / 2;
    Video.ViewOffsetY = (1024 - 600) / 2;
    // The new surface does not hold the old picture, and the comparisons below need the flat
    // colour.
    Paint();
    Pump();
    ASSERT_TRUE(sys::DialogExists(d));
    int x = 0, y = 0, w = 0, h = 0;
    sys::DialogPosition(d, &x, &y, &w, &h);
    // The position set by DialogMove is gone: the dialog is centred on the 800x600 view, not left
    // at 10, 10.
    EXPECT_EQ(x, (800 - w) / 2);
    EXPECT_EQ(y, (600 - h) / 2);
    const Output out = Frame();
    const sys::VideoRect r = sys::FitViewRect(out.w, out.h, 800, 600);
    EXPECT_NE(out.At(r.left + (x + w / 2) * (r.right - r.left) / 800,
                     r.top + (y + h / 2) * (r.bottom - r.top) / 600),
              kViewArgb);
    // The chat line posted before the change is still there, so the contents survive along with
    // the handle.
    EXPECT_EQ(sys::DialogItemCount(d, kChatList), 1);
    // A lost device, and the toggle to full screen, make the renderer again too.
    sys::VideoPushDeviceReset();
    Pump();
    // The loss is reported by one present; the Frames call after it expects success again.
    EXPECT_EQ(PresentFrame(0), sys::kVideoErrSurfaceLost);
    Frames(2);
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    Paint();
    const Output full = Frame();
    ASSERT_TRUE(sys::DialogExists(d));
    const sys::VideoRect f = sys::FitViewRect(full.w, full.h, 800, 600);
    // Uses the position read before the switch, so the dialog must still cover the same point of
    // the view in full screen.
    EXPECT_NE(full.At(f.left + (x + w / 2) * (f.right - f.left) / 800,
                      f.top + (y + h / 2) * (f.bottom - f.top) / 600),
              kViewArgb);
    EXPECT_EQ(full.At(f.left + 2, f.top + 2), kViewArgb);
}

// The figure the notes quote: what a chat dialog adds to a present. Not a pass or fail.
TEST_F(ImGuiDialogs, PresentTimeWithAChatDialogOpen) {
    using Clock = std::chrono::steady_clock;
    const auto timeFrames = [] {
        constexpr int kFrames = 60;
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            // Captured in both measurements, so the cost of the read-back is in each figure and
            // the difference is what the dialog adds.
            sys::VideoCaptureNextPresent();
            PresentFrame(0);
        }
        // The mean of 60 presents in microseconds.
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
    };
    const double bare = timeFrames();
    ASSERT_EQ(Dialogs.ShowLocalChat("Chat"), 0);
    for (int i = 0; i < kChatListLines; ++i) PostChatLine(DialogLocalChat, "Ann> a line of chat");
    Pump();
    // The first frames with the dialog are left out of the timing.
    Frames(2);
    const double withChat = timeFrames();
    std::printf("present with read-back: %.0f us bare, %.0f us with a full chat dialog\n", bare,
                withChat);
    SUCCEED();
}

}  // namespace
