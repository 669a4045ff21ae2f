// Creation failures, re-creation and the toggles between windowed and full screen.
#include "display_fixture.h"
#include "sys/video_manual.h"

namespace {

// A failed creation must leave nothing behind, whether it was the first one or replaced a working
// display. Each fault is therefore tried with and without an earlier display, and in both modes: 2
// * 2 * 7 runs.
TEST_F(DisplayTest, FailureAtEachCreationStepTearsTheDisplayDown) {
    struct Case {
        sys::VideoFault fault;
        // The fault is raised count times once the given number of calls has gone through, so the
        // last case lets the first fill succeed and fails the next one.
        int count, after;
        int result;
        const char* text;
    } cases[] = {
        {sys::VideoFault::OpenDevice, 1, 0, sys::kVideoErrGeneric,
         "There is an undefined error condition."},
        {sys::VideoFault::SetMode, 1, 0, sys::kVideoErrUnsupported,
         "The operation is not supported."},
        {sys::VideoFault::PrimarySurface, 1, 0, sys::kVideoErrGeneric,
         "There is an undefined error condition."},
        {sys::VideoFault::SystemMemory, 1, 0, sys::kVideoErrOutOfVideoMemory,
         "DirectDraw does not have enough display memory to perform the operation."},
        {sys::VideoFault::Clipper, 1, 0, sys::kVideoErrGeneric,
         "There is an undefined error condition."},
        {sys::VideoFault::Fill, 1, 0, sys::kVideoErrGeneric,
         "There is an undefined error condition."},
        // The clearing after the display has been built.
        {sys::VideoFault::Fill, 1, 1, sys::kVideoErrGeneric,
         "There is an undefined error condition."},
    };
    for (bool recreate : {false, true}) {
        for (bool fullScreen : {false, true}) {
            for (const Case& c : cases) {
                Reset();
                ASSERT_EQ(InitDisplay(nullptr, CountReload), 0);
                const int flags = fullScreen ? 2 : 1;
                // With a display already up, a table slot and the background hold surfaces of
                // their own, which the failing second creation has to release as well.
                if (recreate) {
                    ASSERT_EQ(CreateDisplay(flags, 640, 480, 16, 1024, 1024, 0), 0);
                    ASSERT_EQ(SurfaceTable[7].Create(16, 16, true), 0);
                    ASSERT_EQ(BackgroundSurface.Create(640, 480, true), 0);
                }
                // Video memory runs out too, so the work surface fails in both kinds.
                if (c.fault == sys::VideoFault::SystemMemory)
                    sys::NullVideoInjectFault(sys::VideoFault::VideoMemory, c.result, 1);
                sys::NullVideoInjectFault(c.fault, c.result, c.count, c.after);
                sys::ResetMessageBoxRecord();
                // The first creation has already called the reload callback, so the count starts
                // again here; a failed creation must not reload.
                g_reloads = 0;
                const int opensBefore = sys::NullVideoState().deviceOpens;

                EXPECT_EQ(CreateDisplay(flags, 640, 480, 16, 1024, 1024, 0), -1);
                EXPECT_EQ(DisplayMode.DisplayCreated, 0);
                EXPECT_EQ(DisplayMode.DisplayModeFlags, 0);
                EXPECT_EQ(Video.DisplayWidth, 0);
                EXPECT_EQ(Video.WorkWidth, 0);
                EXPECT_EQ(Video.ViewOffsetX, 0);
                EXPECT_EQ(RenderTarget, nullptr);
                EXPECT_EQ(g_reloads, 0);
                EXPECT_EQ(LastBox(), c.text);
                EXPECT_EQ(sys::LastMessageBox().caption, "ERROR: DirectDraw");
                const sys::NullVideoRecord& r = sys::NullVideoState();
                EXPECT_FALSE(r.primary);
                EXPECT_FALSE(r.clipper);
                EXPECT_FALSE(r.device);
                EXPECT_FALSE(r.fullScreen);
                EXPECT_EQ(r.liveSurfaces, 0);
                EXPECT_EQ(SurfaceTable[7].surface, nullptr);
                EXPECT_EQ(LockRenderTarget(), -1);

                // The counts are copied before ShutdownDisplay, so a device closed twice would
                // show up as a difference.
                const int opens = r.deviceOpens, closes = r.deviceCloses;
                EXPECT_GE(opens, opensBefore);
                ShutdownDisplay();
                EXPECT_EQ(r.deviceCloses, closes);  // nothing released a second time
                EXPECT_EQ(r.liveSurfaces, 0);
                // Slot creation needs a display.
                EXPECT_EQ(SurfaceTable[8].Create(4, 4, false), -1);
            }
        }
    }
}

// One failure in video memory is not an error for the caller: the work surface is created in
// system memory instead and no message box appears.
TEST_F(DisplayTest, WorkSurfaceFallsBackToSystemMemory) {
    sys::NullVideoInjectFault(sys::VideoFault::VideoMemory, sys::kVideoErrOutOfVideoMemory, 1);
    ASSERT_EQ(Start(), 0);
    EXPECT_FALSE(sys::SurfaceInVideoMemory(RenderTarget));
    EXPECT_EQ(sys::MessageBoxCount(), 0);
}

TEST_F(DisplayTest, CreationPresentsOnceWithoutTheRenderCallbackAndReloadsOnce) {
    PostPresentCallback = CountPostPresent;
    ASSERT_EQ(InitDisplay(nullptr, CountReload), 0);
    // InitDisplay puts the do-nothing callback in place, so a callback of one's own has to be
    // installed after it, as the next line does.
    EXPECT_EQ(PostPresentCallback, NoPostPresent);
    PostPresentCallback = CountPostPresent;
    ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
    EXPECT_EQ(sys::NullVideoState().presents, 1);
    EXPECT_EQ(g_postPresents, 0);
    EXPECT_EQ(g_reloads, 1);
    EXPECT_EQ(DisplayMode.DisplayCreated, 1);
    EXPECT_EQ(Video.DisplayInitialised, 1);
    EXPECT_EQ(RenderTarget, BackSurface);
    // The work surface has the requested 1024 pixels, not the 640 of the visible picture; the view
    // offsets choose which part of it is shown.
    EXPECT_EQ(sys::SurfaceWidth(RenderTarget), 1024);
    EXPECT_EQ(Pacing.RefreshRate, 60);
}

// Surfaces do not outlive a change of mode, but the slots that held them can be filled again.
// Callers have to rebuild their surfaces, which is what the reload callback is for.
TEST_F(DisplayTest, RecreationReleasesSlotSurfacesButKeepsTheSlots) {
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(SurfaceTable[0].Create(10, 10, true), 0);
    ASSERT_EQ(SurfaceTable[1535].Create(10, 10, false), 0);
    ASSERT_EQ(BackgroundSurface.Create(640, 480, true), 0);
    // The slot stays locked across the change, to show that its pixel pointer is dropped together
    // with the surface.
    ASSERT_EQ(SurfaceTable[0].Lock(), 0);
    // The work surface, two table slots and the background make four.
    EXPECT_EQ(sys::NullVideoState().liveSurfaces, 4);
    g_reloads = 0;

    // With resize 0 the call switches between windowed (1) and full screen (2), and the size
    // arguments are not used.
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    EXPECT_EQ(DisplayMode.DisplayModeFlags, 2);
    // DisplayCreated counts creations: 1 after start-up, 2 after the change, and back to 0 when a
    // creation fails or the display is shut down.
    EXPECT_EQ(DisplayMode.DisplayCreated, 2);
    EXPECT_EQ(g_reloads, 1);
    EXPECT_EQ(SurfaceTable[0].surface, nullptr);
    EXPECT_EQ(SurfaceTable[0].pixels, nullptr);
    EXPECT_EQ(SurfaceTable[1535].surface, nullptr);
    EXPECT_EQ(BackgroundSurface.surface, nullptr);
    EXPECT_EQ(sys::NullVideoState().liveSurfaces, 1);  // the new work surface
    // The view offsets stay where start-up put them.
    EXPECT_EQ(Video.ViewOffsetX, 192);
    EXPECT_EQ(Video.ViewOffsetY, 272);
    // The slots take new surfaces.
    EXPECT_EQ(SurfaceTable[0].Create(10, 10, true), 0);
}

TEST_F(DisplayTest, ToggleTargets) {
    // A switch to windowed mode needs a 16-bit desktop larger than the picture and with the colour
    // layout the display already uses. Otherwise the display stays in full screen but is still
    // created anew. With resize 1 the mode is kept and the size changes; in full screen, asking
    // for the current size does nothing.
    struct Case {
        const char* what;
        int desktopW, desktopH, desktopBpp;
        // The value read back from the desktop when it is probed for its colour format: 0xFFFF for
        // 565 and 0x7FFF for 555.
        uint32_t probe;
        int startFlags;
        int resize, width, height;
        int wantFlags;
        bool recreated;
    } cases[] = {
        {"windowed to full screen", 1920, 1080, 16, 0xFFFF, 1, 0, 0, 0, 2, true},
        {"full screen to windowed", 1920, 1080, 16, 0xFFFF, 2, 0, 0, 0, 1, true},
        {"desktop cannot hold the window", 640, 480, 16, 0xFFFF, 2, 0, 0, 0, 2, true},
        {"32-bit desktop", 1920, 1080, 32, 0xFFFFFF, 2, 0, 0, 0, 2, true},
        {"555 desktop, 565 display", 1920, 1080, 16, 0x7FFF, 2, 0, 0, 0, 2, true},
        {"full screen, same width asked", 640, 480, 16, 0xFFFF, 2, 1, 640, 480, 2, false},
        {"full screen resized", 640, 480, 16, 0xFFFF, 2, 1, 800, 600, 2, true},
        {"windowed resized", 1920, 1080, 16, 0xFFFF, 1, 1, 800, 600, 1, true},
    };
    for (const Case& c : cases) {
        Reset();
        sys::NullVideoSetDesktop(c.desktopW, c.desktopH, c.desktopBpp, c.probe);
        ASSERT_EQ(Start(c.startFlags), 0) << c.what;
        // Makes sure the case really begins in the mode it names, since a windowed start can turn
        // into full screen.
        ASSERT_EQ(DisplayMode.DisplayModeFlags, c.startFlags) << c.what;
        const int creations = DisplayMode.DisplayCreated;
        EXPECT_EQ(ChangeDisplayMode(c.resize, c.width, c.height), 0) << c.what;
        EXPECT_EQ(PacingFlags.DisplayBusy, 0) << c.what;
        EXPECT_EQ(DisplayMode.DisplayModeFlags, c.wantFlags) << c.what;
        EXPECT_EQ(DisplayMode.DisplayCreated, creations + (c.recreated ? 1 : 0)) << c.what;
        if (c.resize) {
            EXPECT_EQ(Video.DisplayWidth, c.width) << c.what;
            EXPECT_EQ(sys::NullVideoState().windowW, c.width) << c.what;
        }
        // Still the offsets for 640 x 480, even after a resize to 800 x 600, where centring would
        // give 112 and 212.
        EXPECT_EQ(Video.ViewOffsetX, 192) << c.what;
        EXPECT_EQ(Video.ViewOffsetY, 272) << c.what;
    }
}

// The busy flag has to be cleared on the failure path too. The old display is gone by then, so the
// creation count is 0.
TEST_F(DisplayTest, ToggleThatFailsClearsTheBusyFlag) {
    ASSERT_EQ(Start(1), 0);
    sys::NullVideoInjectFault(sys::VideoFault::SetMode, sys::kVideoErrUnsupported, 1);
    EXPECT_EQ(ChangeDisplayMode(0, 0, 0), -1);
    EXPECT_EQ(PacingFlags.DisplayBusy, 0);
    EXPECT_EQ(DisplayMode.DisplayCreated, 0);
}

TEST_F(DisplayTest, ResizedViewStillPresentsFromTheOldOffsets) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    ASSERT_EQ(ChangeDisplayMode(1, 800, 600), 0);
    EXPECT_EQ(PresentFrame(0), 0);
    // The offsets from 640 x 480 stay in use, and the rectangle grows from there: 192 + 800 = 992
    // and 272 + 600 = 872. Both still fit the 1024 x 1024 work surface.
    EXPECT_EQ(Video.ViewRect.left, 192);
    EXPECT_EQ(Video.ViewRect.top, 272);
    EXPECT_EQ(Video.ViewRect.right, 992);
    EXPECT_EQ(Video.ViewRect.bottom, 872);
    EXPECT_EQ(sys::NullVideoFrontWidth(), 800);
}

TEST_F(DisplayTest, ShutdownReleasesEverythingOnce) {
    ASSERT_EQ(Start(2), 0);
    ASSERT_EQ(SurfaceTable[2].Create(10, 10, true), 0);
    ShutdownDisplay();
    const sys::NullVideoRecord& r = sys::NullVideoState();
    EXPECT_EQ(DisplayMode.DisplayCreated, 0);
    EXPECT_EQ(Video.DisplayInitialised, 0);
    EXPECT_EQ(r.liveSurfaces, 0);
    EXPECT_FALSE(r.fullScreen);
    // The desktop mode is restored once, as the display was in full screen.
    EXPECT_EQ(r.modeRestores, 1);
    EXPECT_FALSE(r.primary);
    EXPECT_EQ(SurfaceTable[2].surface, nullptr);
    const int closes = r.deviceCloses;
    // A second shutdown must find nothing left to close.
    ShutdownDisplay();
    EXPECT_EQ(r.deviceCloses, closes);
}

}  // namespace
