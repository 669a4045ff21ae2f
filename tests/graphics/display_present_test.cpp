// Presenting, the render-target lock, error texts and debug text.
#include <cstring>
#include <string>

#include "display_fixture.h"
#include "sys/video_manual.h"

namespace {

// A pattern in the view rectangle of the work surface, different in every pixel.
void PaintView(uint16_t seed) {
    // A failed ASSERT leaves this helper but not the calling test, which carries on.
    ASSERT_EQ(LockRenderTarget(), 0);
    // The pitch counts pixels, not bytes, and the view starts at the view offsets inside the
    // larger work surface. Neighbouring pixels differ by 3 across and 7 down, so a picture shifted
    // by one column or row does not match.
    for (int y = 0; y < Video.DisplayHeight; ++y)
        for (int x = 0; x < Video.DisplayWidth; ++x)
            Video.RenderTargetPixels[(Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                                     Video.ViewOffsetX + x] =
                static_cast<uint16_t>(seed + x * 3 + y * 7);
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

bool FrontShowsView(uint16_t seed) {
    const std::vector<uint16_t>& front = sys::NullVideoFrontBuffer();
    // The index below uses DisplayWidth as the row length, so a front buffer of another width must
    // be ruled out first.
    if (sys::NullVideoFrontWidth() != Video.DisplayWidth) return false;
    for (int y = 0; y < Video.DisplayHeight; ++y)
        for (int x = 0; x < Video.DisplayWidth; ++x)
            if (front[static_cast<size_t>(y) * Video.DisplayWidth + x] !=
                static_cast<uint16_t>(seed + x * 3 + y * 7))
                return false;
    return true;
}

// Before a display exists, presenting is a harmless no-op that answers 0, while the queries report
// failure: -1 for the vertical blank, 0 for the primary surface and a non-zero cooperative level.
TEST_F(DisplayTest, NothingIsPresentedBeforeCreation) {
    PostPresentCallback = CountPostPresent;
    PacingFlags.DisplayBusy = 1;
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(g_postPresents, 0);
    EXPECT_EQ(sys::NullVideoState().presents, 0);
    EXPECT_EQ(QueryVerticalBlank(), -1);
    EXPECT_EQ(HasPrimarySurface(), 0);
    EXPECT_NE(TestCooperativeLevel(), 0);
}

TEST_F(DisplayTest, PresentShowsTheViewThenRunsTheRenderCallback) {
    for (int flags : {1, 2}) {
        for (int width : {640, 800}) {
            Reset();
            ASSERT_EQ(Start(flags, width, width == 640 ? 480 : 600), 0);
            // The seed differs in each combination (641, 801, 642, 802), so a picture left over
            // from an earlier round would not match.
            PaintView(static_cast<uint16_t>(width + flags));
            PacingFlags.DisplayBusy = 1;
            EXPECT_EQ(PresentFrame(0), 0);
            EXPECT_TRUE(FrontShowsView(static_cast<uint16_t>(width + flags)));
            EXPECT_EQ(g_postPresents, 1);
            // A normal present clears the busy flag that was set above.
            EXPECT_EQ(PacingFlags.DisplayBusy, 0);
            // Reasons of 10 and more present without the render callback.
            EXPECT_EQ(PresentFrame(10), 0);
            EXPECT_EQ(PresentFrame(20), 0);
            EXPECT_EQ(g_postPresents, 1);
        }
    }
}

// A caller may present while it still holds the lock. The lock is released first and the pixel
// pointer becomes null, so pointers taken earlier must not be used afterwards.
TEST_F(DisplayTest, PresentUnlocksTheRenderTargetFirst) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(LockRenderTarget(), 0);
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(Video.RenderTargetPixels, nullptr);
    EXPECT_EQ(g_postPresents, 1);
}

// A view that would reach past the work surface is not an error: the present goes on with the last
// rectangle that fitted, here 192 to 832.
TEST_F(DisplayTest, ViewRectIsKeptWhenTheViewWouldNotFit) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PresentFrame(0), 0);
    Video.ViewOffsetX = 500;  // 500 + 640 > 1024
    ASSERT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(Video.ViewRect.left, 192);
    EXPECT_EQ(Video.ViewRect.right, 832);
    Video.ViewOffsetX = 384;  // 384 + 640 = 1024 fits exactly
    ASSERT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(Video.ViewRect.left, 384);
    EXPECT_EQ(Video.ViewRect.right, 1024);
}

// A cooperative level other than success decides what PresentFrame does. In the wrong mode an
// active application re-creates the display; an inactive one, or one without exclusive mode,
// sleeps 10 ms and tries nothing. Other failures are ignored and the frame is presented. The
// answer is 0 in all of these cases.
TEST_F(DisplayTest, CooperativeLevelAnswers) {
    struct Case {
        const char* what;
        int level;
        int appActive;
        bool recreated, presented;
        uint64_t sleptMs;
    } cases[] = {
        // The re-creation's own present meets the wrong mode too, and sleeps as well.
        {"wrong mode, active", sys::kVideoErrWrongMode, 1, true, false, 20},
        {"wrong mode, inactive", sys::kVideoErrWrongMode, 0, false, false, 10},
        {"no exclusive mode", sys::kVideoErrNoExclusiveMode, 1, false, false, 10},
        {"exclusive mode already set", sys::kVideoErrExclusiveModeAlreadySet, 1, false, false, 10},
        {"another failure presents", sys::kVideoErrGeneric, 1, false, true, 0},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_EQ(Start(), 0);
        // Set after Start, so that creation itself runs undisturbed.
        MainWindow.AppActive = c.appActive;
        sys::NullVideoSetCooperativeLevel(c.level);
        const int creations = DisplayMode.DisplayCreated, presents = sys::NullVideoState().presents;
        // Creating measures the refresh rate, which moves the manual clock: time only this.
        const uint64_t before = sys::MonotonicNs();
        EXPECT_EQ(PresentFrame(0), 0) << c.what;
        const uint64_t slept = sys::MonotonicNs() - before;
        // Re-creation measures the refresh rate, which moves the clock further, so in that case
        // the sleep can be checked as a lower bound only.
        if (!c.recreated) {
            EXPECT_EQ(slept, c.sleptMs * 1000000) << c.what;
        } else {
            EXPECT_GE(slept, c.sleptMs * 1000000) << c.what;
        }
        EXPECT_EQ(DisplayMode.DisplayCreated, creations + (c.recreated ? 1 : 0)) << c.what;
        // The answer persists, so not even the re-creation's own present shows anything.
        EXPECT_EQ(sys::NullVideoState().presents, presents + (c.presented ? 1 : 0)) << c.what;
        // The render callback belongs to a frame that was really shown, so it does not run after a
        // sleep or a re-creation.
        EXPECT_EQ(g_postPresents, c.presented ? 1 : 0) << c.what;
        EXPECT_EQ(sys::MessageBoxCount(), 0) << c.what;
    }
}

// A changed desktop is noticed at the next present, which builds the display anew instead of
// showing the frame. The present after that works normally, so the change is handled once.
TEST_F(DisplayTest, DisplayChangeRecreatesAWindowedDisplayOnce) {
    ASSERT_EQ(Start(1), 0);
    sys::NullVideoSetDesktop(1600, 900, 16, 0xFFFF);
    sys::NullVideoDisplayChanged();
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(DisplayMode.DisplayCreated, 2);
    EXPECT_EQ(Video.DesktopWidth, 1600);  // the desktop was read again
    EXPECT_EQ(g_postPresents, 0);
    // The work surface is a new one after the re-creation, so it has to be painted again.
    PaintView(5);
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(DisplayMode.DisplayCreated, 2);
    EXPECT_TRUE(FrontShowsView(5));
    // The render callback survives a re-creation; InitDisplay, which would replace it, is not
    // called again.
    EXPECT_EQ(g_postPresents, 1);
}

// Creation ends with a present of its own, and that present meets the same wrong mode. If it
// re-created the display as well, the two would call each other without end.
TEST_F(DisplayTest, PersistingWrongModeDoesNotRecurse) {
    ASSERT_EQ(Start(1), 0);
    sys::NullVideoSetCooperativeLevel(sys::kVideoErrWrongMode);
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(DisplayMode.DisplayCreated,
              2);  // one re-creation; its own present does not start another
    EXPECT_EQ(g_postPresents, 0);
}

// A lost surface costs one frame: the surfaces are restored, the reload callback refills them, and
// the error is returned without running the render callback. The caller simply presents again next
// time.
TEST_F(DisplayTest, LostSurfacesAreRestoredAndReloadedOnce) {
    ASSERT_EQ(Start(), 0);
    PaintView(9);
    // Start has already caused one reload, so the count is cleared before the loss.
    g_reloads = 0;
    const int presents = sys::NullVideoState().presents;
    sys::NullVideoInjectFault(sys::VideoFault::PresentLost, sys::kVideoErrSurfaceLost, 1);
    EXPECT_EQ(PresentFrame(0), sys::kVideoErrSurfaceLost);
    EXPECT_EQ(sys::NullVideoState().restores, 1);
    EXPECT_EQ(g_reloads, 1);
    EXPECT_EQ(g_postPresents, 0);
    EXPECT_EQ(sys::NullVideoState().presents, presents);  // the blit is not repeated
    EXPECT_EQ(DisplayMode.DisplayCreated, 1);
    EXPECT_EQ(PresentFrame(0), 0);
    // Nothing was painted since the loss: the null back end keeps the pixels across a restore, so
    // the old pattern is shown.
    EXPECT_TRUE(FrontShowsView(9));
    EXPECT_EQ(g_postPresents, 1);
}

// When the restore fails as well, its own result decides. A general error is passed on, missing
// exclusive mode is answered with 0 to wait for a later frame, and a wrong mode leads to a new
// display.
TEST_F(DisplayTest, FailedRestore) {
    struct Case {
        const char* what;
        int restoreResult;
        int answer;
        bool recreated;
    } cases[] = {
        {"generic", sys::kVideoErrGeneric, sys::kVideoErrGeneric, false},
        {"no exclusive mode", sys::kVideoErrNoExclusiveMode, 0, false},
        {"wrong mode", sys::kVideoErrWrongMode, 0, true},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_EQ(Start(), 0);
        g_reloads = 0;
        sys::NullVideoInjectFault(sys::VideoFault::PresentLost, sys::kVideoErrSurfaceLost, 1);
        // Two faults are needed: the first makes the present report a loss, the second makes the
        // restore that follows it fail.
        sys::NullVideoInjectFault(sys::VideoFault::Restore, c.restoreResult, 1);
        EXPECT_EQ(PresentFrame(0), c.answer) << c.what;
        // The reload counted here comes from creating the display again. A failed restore does not
        // reload, as there would be nothing to load into.
        EXPECT_EQ(g_reloads, c.recreated ? 1 : 0) << c.what;
        EXPECT_EQ(DisplayMode.DisplayCreated, c.recreated ? 2 : 1) << c.what;
        EXPECT_EQ(g_postPresents, 0) << c.what;
        EXPECT_EQ(sys::MessageBoxCount(), 0) << c.what;
        // Still lost unless re-created: the next present restores again.
        EXPECT_EQ(PresentFrame(0), c.recreated ? 0 : sys::kVideoErrSurfaceLost) << c.what;
    }
}

// The lock does not nest, and RenderTargetPixels is valid only between a successful lock and its
// unlock.
TEST_F(DisplayTest, RenderTargetLock) {
    EXPECT_EQ(LockRenderTarget(), -1);
    EXPECT_EQ(UnlockRenderTarget(), -1);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(LockRenderTarget(), 0);
    uint16_t* first = Video.RenderTargetPixels;
    EXPECT_NE(first, nullptr);
    // In pixels, equal to the width of the work surface.
    EXPECT_EQ(Video.RenderTargetPitch, 1024);
    // Locking again fails and forgets the pointer; the lock itself stays.
    EXPECT_EQ(LockRenderTarget(), -1);
    EXPECT_EQ(Video.RenderTargetPixels, nullptr);
    EXPECT_EQ(Video.RenderTargetPitch, 0);
    EXPECT_EQ(UnlockRenderTarget(), 0);
    EXPECT_EQ(UnlockRenderTarget(), -1);

    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(LockRenderTarget(), -1);
    EXPECT_EQ(Video.RenderTargetPixels, nullptr);
    ASSERT_EQ(LockRenderTarget(), 0);
    EXPECT_EQ(Video.RenderTargetPixels, first);
    // After a failed unlock the lock is still held, so a second unlock is possible and succeeds.
    sys::NullVideoInjectFault(sys::VideoFault::Unlock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(UnlockRenderTarget(), -1);
    EXPECT_EQ(Video.RenderTargetPixels, first);  // the pointer keeps its value
    EXPECT_EQ(UnlockRenderTarget(), 0);
    EXPECT_EQ(Video.RenderTargetPixels, nullptr);
}

// Seven codes have a text of their own. Everything else, including success and a few real video
// errors, gives the general text.
TEST_F(DisplayTest, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {sys::kVideoErrGeneric, "There is an undefined error condition."},
        {sys::kVideoErrUnsupported, "The operation is not supported."},
        {sys::kVideoErrOutOfVideoMemory,
         "DirectDraw does not have enough display memory to perform the operation."},
        {sys::kVideoErrSurfaceLost,
         "Access to the surface is refused because the surface memory is gone. Call the "
         "IDirectDrawSurface7::Restore method on this surface to restore the memory associated "
         "with it."},
        {sys::kVideoErrWrongMode,
         "This surface cannot be restored because it was created in a different mode."},
        {sys::kVideoErrNoExclusiveMode,
         "The operation requires the application to have exclusive mode, but the application "
         "does not have exclusive mode."},
        {sys::kVideoErrExclusiveModeAlreadySet,
         "An attempt was made to set the cooperative level when it was already set to "
         "exclusive."},
        {0, "Unknown Error."},
        {1, "Unknown Error."},
        {-1, "Unknown Error."},
        {sys::kVideoErrBusy, "Unknown Error."},
        {sys::kVideoErrBadRect, "Unknown Error."},
        {sys::kVideoErrStillDrawing, "Unknown Error."},
    };
    for (const Case& c : cases) {
        // With 0 as the second argument the text is only returned; with 1 it is also shown in a
        // message box, as checked below.
        EXPECT_STREQ(ShowDirectDrawError(c.code, 0), c.text) << c.code;
    }
    EXPECT_EQ(sys::MessageBoxCount(), 0);
    // Entry 4 of the table is the wrong-mode error.
    EXPECT_STREQ(ShowDirectDrawError(sys::kVideoErrWrongMode, 1), cases[4].text);
    ASSERT_EQ(sys::MessageBoxCount(), 1);
    const sys::MessageBoxRequest& box = sys::LastMessageBox();
    EXPECT_EQ(box.text, cases[4].text);
    EXPECT_EQ(box.caption, "ERROR: DirectDraw");
    EXPECT_EQ(box.icon, sys::BoxIcon::Information);
    EXPECT_EQ(box.buttons, sys::BoxButtons::Ok);
    EXPECT_FALSE(box.ownedByWindow);
}

TEST_F(DisplayTest, DebugTextDrawsABlackBoxAndYellowText) {
    DrawDebugText(0, 0, "no target");  // nothing to draw on: no fault
    ASSERT_EQ(Start(), 0);
    // A background that is neither black nor yellow, so any pixel touched by the text can be told
    // apart.
    ASSERT_EQ(sys::FillVideoSurface(RenderTarget, nullptr, 0x1234), 0);
    // A character cell is 10 x 15 pixels, so three characters fill 30 x 15. The position is
    // relative to the view, not to the work surface.
    DrawDebugText(10, 20, "%d%s", 42, "X");  // "42X": a 30 x 15 box
    ASSERT_EQ(LockRenderTarget(), 0);
    const uint16_t* p = Video.RenderTargetPixels;
    const int x0 = Video.ViewOffsetX + 10, y0 = Video.ViewOffsetY + 20;
    int yellow = 0;
    // The scan goes one pixel beyond the box on all four sides, to catch drawing outside it.
    for (int y = y0 - 1; y <= y0 + 15; ++y)
        for (int x = x0 - 1; x <= x0 + 30; ++x) {
            const uint16_t v = p[y * 1024 + x];
            const bool inBox = x >= x0 && x < x0 + 30 && y >= y0 && y < y0 + 15;
            if (!inBox)
                EXPECT_EQ(v, 0x1234) << x << "," << y;
            else
                EXPECT_TRUE(v == 0 || v == 0xFFE0) << x << "," << y;
            yellow += v == 0xFFE0;
        }
    // Some yellow must be there, or an empty black box would pass as well.
    EXPECT_GT(yellow, 20);
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

TEST_F(DisplayTest, DebugTextIsTruncatedAndClipped) {
    ASSERT_EQ(Start(), 0);
    const std::string longLine(1000, 'W');
    // The text is far longer than the surface is wide, so the box has to be cut at the last
    // column, 1023.
    DrawDebugText(0, 0, "%s", longLine.c_str());
    // Adding the view offsets gives the surface position (-40, -7), so both the left and the top
    // edge cut into the text.
    DrawDebugText(-Video.ViewOffsetX - 40, -Video.ViewOffsetY - 7, "%s", "clipped at the top left");
    DrawDebugText(600, 470, "%s", longLine.c_str());
    // With the view offset added, x is exactly INT32_MAX. Adding the text width to that in 32 bits
    // would overflow, so the clipping has to cope with it.
    DrawDebugText(INT32_MAX - Video.ViewOffsetX, 0, "far");
    ASSERT_EQ(LockRenderTarget(), 0);
    // 259 characters at most: the box ends at 2590 pixels, clipped to 1024.
    EXPECT_EQ(Video.RenderTargetPixels[Video.ViewOffsetY * 1024 + 1023] == 0 ||
                  Video.RenderTargetPixels[Video.ViewOffsetY * 1024 + 1023] == 0xFFE0,
              true);
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

// Full red and green are 0x7C00 + 0x03E0 = 0x7FE0 in this layout; the 565 value 0xFFE0 would be
// wrong here.
TEST_F(DisplayTest, DebugTextIn555IsYellowToo) {
    sys::NullVideoSetDesktop(1920, 1080, 16, 0x7FFF);
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(Video.Is555Display, 1);
    DrawDebugText(0, 0, "MMMM");
    ASSERT_EQ(LockRenderTarget(), 0);
    int yellow = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            yellow +=
                Video.RenderTargetPixels[(Video.ViewOffsetY + y) * 1024 + Video.ViewOffsetX + x] ==
                0x7FE0;
    EXPECT_GT(yellow, 20);
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

TEST_F(DisplayTest, VerticalBlankThroughTheDisplay) {
    // A period of 2000 ticks, with the clock moving 25 ticks per query.
    sys::NullVideoSetVerticalBlank(2000, 25);
    ASSERT_EQ(Start(), 0);
    int seen[2] = {0, 0};
    for (int i = 0; i < 400; ++i) {
        const int v = QueryVerticalBlank();
        // Also protects the array, since the answer is used as its index.
        ASSERT_TRUE(v == 0 || v == 1);
        seen[v] += 1;
    }
    // 400 queries of 25 ticks cover 10000 ticks. The blank lasts 4 queries in each period, so the
    // count is 20 wherever the first period begins.
    EXPECT_EQ(seen[1], 20);  // 100 of 2000 ticks per period, 5 periods
    ShutdownDisplay();
    EXPECT_EQ(QueryVerticalBlank(), -1);
}

// With one tick per nanosecond, a period of 16666000 is 60 Hz and 13333320 is 75 Hz; both are
// accepted and locked. The third period is about 85 Hz, which is not accepted: the rate is set to
// 60 without a lock.
TEST_F(DisplayTest, RefreshMeasurementSeesThePeriod) {
    struct Case {
        int64_t period, step;
        int rate, locked;
    } cases[] = {{16666000, 333320, 60, 1}, {13333320, 333333, 75, 1}, {11764700, 235294, 60, 0}};
    for (const Case& c : cases) {
        Reset();
        // Must come before Start, because creating the display already measures the rate. The step
        // is a fortieth or fiftieth of the period and is also the tolerance of the check.
        sys::NullVideoSetVerticalBlank(c.period, c.step);
        ASSERT_EQ(Start(), 0);  // creation measures the rate
        // Pacing's own polls move the manual clock a little as well.
        EXPECT_NEAR(MeasureRefreshTicks(), c.period, c.step);
        EXPECT_EQ(Pacing.RefreshRate, c.rate) << c.period;
        EXPECT_EQ(Pacing.VsyncLocked, c.locked) << c.period;
    }
}

}  // namespace
