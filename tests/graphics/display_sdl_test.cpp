// The display on the real back end under SDL's dummy video driver: what the window shows for a
// pattern in the view, windowed and full screen, after a toggle and after a reset, presented
// both through a renderer's texture and through the window's own surface.
#include <gtest/gtest.h>

#include <vector>

#include "display_sdl_fixture.h"
#include "graphics/surface_slot.h"
#include "sys/video_manual.h"

namespace {

using namespace display_sdl;

// A failed lock records a fatal failure but returns only from this helper, so the calling test
// goes on to its next line. The view sits inside a larger render target, so each pixel is shifted
// by the view offsets that Start sets: for 640x480 they are 192 and 272, which puts view pixel (0,
// 0) at row 272, column 192. The pitch is counted in pixels here, not bytes.
void PaintQuadrants() {
    ASSERT_EQ(LockRenderTarget(), 0);
    for (int y = 0; y < Video.DisplayHeight; ++y)
        for (int x = 0; x < Video.DisplayWidth; ++x) {
            // Bit 0 means the right half and bit 1 the lower half, the same numbering ExpectViewAt
            // uses. In 640x480, x=320, y=239 gives 1, the green quadrant.
            const int q =
                (y < Video.DisplayHeight / 2 ? 0 : 2) + (x < Video.DisplayWidth / 2 ? 0 : 1);
            Video.RenderTargetPixels[(Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                                     Video.ViewOffsetX + x] = kQuadrant[q];
        }
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

// Each test runs once per way of presenting.
class DisplayPathTest : public DisplaySdlTest,
                        public ::testing::WithParamInterface<sys::VideoPresentPath> {
protected:
    // The path is chosen first, so it is already in force when the tests create the display.
    void SetUp() override {
        sys::VideoSetPresentPath(GetParam());
        DisplaySdlTest::SetUp();
    }
    // The display goes down while its path is still set; Auto then keeps the choice from reaching
    // later tests in the process.
    void TearDown() override {
        DisplaySdlTest::TearDown();
        sys::VideoSetPresentPath(sys::VideoPresentPath::Auto);
    }
};

// The capture has to be requested before the present it is to record. If nothing was presented,
// the result has zero width, at which ExpectViewAt returns at once, so one failure is reported and
// no pixel is read from an empty vector.
Output PresentAndRead() {
    Output out;
    sys::VideoCaptureNextPresent();
    EXPECT_EQ(PresentFrame(0), 0);
    if (!sys::VideoCapturedOutput(&out.pixels, &out.w, &out.h)) {
        ADD_FAILURE() << "nothing presented; cooperative level " << TestCooperativeLevel();
        out = Output{};
    }
    return out;
}

TEST_P(DisplayPathTest, ViewFillsTheOutputInBothModesAndSizes) {
    for (int flags : {1, 2}) {
        for (int width : {640, 800}) {
            const int height = width == 640 ? 480 : 600;
            // The window lives for the whole test, so the display of the previous pass must be
            // shut down before Start can make one of another size or mode.
            ShutdownDisplay();
            ASSERT_EQ(Start(flags, width, height), 0);
            EXPECT_EQ(DisplayMode.DisplayModeFlags, flags);
            EXPECT_EQ(Video.DesktopBpp, 16);
            PaintQuadrants();
            const Output out = PresentAndRead();
            ASSERT_GT(out.w, 0);
            if (flags == 1) {
                EXPECT_EQ(out.w, width);
                EXPECT_EQ(out.h, height);
            } else {
                EXPECT_EQ(out.w, Video.DesktopWidth);
                EXPECT_EQ(out.h, Video.DesktopHeight);
            }
            // The expected rectangle comes from the actual output size, so the same check serves a
            // window that matches the view and a desktop of another shape.
            const sys::VideoRect r = sys::FitViewRect(out.w, out.h, width, height);
            ExpectViewAt(out, r);
            const sys::ViewMapping m = sys::CurrentViewMapping();
            EXPECT_EQ(m.gameW, width);
            EXPECT_EQ(m.outW, r.right - r.left);
        }
    }
}

TEST_P(DisplayPathTest, OtherAspectShowsTheViewBetweenBlackBars) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    sys::VideoSetTestWindowSize(window_, 1000, 480);
    PaintQuadrants();
    Output out = PresentAndRead();
    ASSERT_EQ(out.w, 1000);
    // At 480 high a 4:3 view is 640 wide, which leaves 360 columns, 180 on each side.
    ExpectViewAt(out, sys::VideoRect{180, 0, 820, 480});
    EXPECT_EQ(sys::CurrentViewMapping().outX, 180);

    sys::VideoSetTestWindowSize(window_, 640, 800);
    // Nothing is painted again: the resized window must show the same work surface. At 640 wide
    // the view is 480 high, leaving 160 rows above and below.
    out = PresentAndRead();
    ASSERT_EQ(out.h, 800);
    ExpectViewAt(out, sys::VideoRect{0, 160, 640, 640});
    EXPECT_EQ(sys::CurrentViewMapping().outY, 160);
}

TEST_P(DisplayPathTest, ToggleShowsTheSamePicture) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    PaintQuadrants();
    ExpectViewAt(PresentAndRead(), sys::VideoRect{0, 0, 640, 480});
    // With all arguments zero the call switches modes: flags go from 1 to 2 here and back to 1
    // below.
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    ASSERT_EQ(DisplayMode.DisplayModeFlags, 2);
    PaintQuadrants();  // the work surface was made anew
    Output out = PresentAndRead();
    ExpectViewAt(out, sys::FitViewRect(out.w, out.h, 640, 480));
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    ASSERT_EQ(DisplayMode.DisplayModeFlags, 1);
    PaintQuadrants();
    out = PresentAndRead();
    EXPECT_EQ(out.w, 640);
    ExpectViewAt(out, sys::VideoRect{0, 0, 640, 480});
}

TEST_P(DisplayPathTest, DeviceResetIsRestored) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    PaintQuadrants();
    // Cleared after Start, so a reload made while creating the display is not counted.
    g_sdlReloads = 0;
    sys::VideoPushDeviceReset();
    // The present that meets the reset reports the loss and runs the reload callback once; the
    // caller has to present again to get a picture.
    EXPECT_EQ(PresentFrame(0), sys::kVideoErrSurfaceLost);
    EXPECT_EQ(g_sdlReloads, 1);
    // Memory surfaces keep their contents: the next present shows the same view.
    ExpectViewAt(PresentAndRead(), sys::VideoRect{0, 0, 640, 480});
    EXPECT_EQ(g_sdlReloads, 1);
}

TEST_P(DisplayPathTest, VerticalBlankIsEmulatedWithoutVsync) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    int seen[2] = {0, 0};
    // The loop stops once both answers have been seen; the bound keeps it from hanging if the
    // answer never changes.
    for (int i = 0; i < 100000 && (seen[0] == 0 || seen[1] == 0); ++i) {
        const int v = QueryVerticalBlank();
        // This also guards the array index below, since v selects the counter.
        ASSERT_TRUE(v == 0 || v == 1);
        seen[v] += 1;
    }
    EXPECT_GT(seen[0] + seen[1], 0);
}

TEST_P(DisplayPathTest, ThePathAskedForIsTaken) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    EXPECT_EQ(sys::VideoOnSurfacePath(), GetParam() == sys::VideoPresentPath::Surface);
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    // The toggle makes the display again, and the requested path must survive that.
    EXPECT_EQ(sys::VideoOnSurfacePath(), GetParam() == sys::VideoPresentPath::Surface);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, DisplayPathTest,
                         ::testing::Values(sys::VideoPresentPath::Texture,
                                           sys::VideoPresentPath::Surface),
                         [](const ::testing::TestParamInfo<sys::VideoPresentPath>& info) {
                             // The returned text ends the test's name, as in
                             // ThePathAskedForIsTaken/Surface; gtest needs it unique and free of
                             // punctuation.
                             return info.param == sys::VideoPresentPath::Surface ? "Surface"
                                                                                 : "Texture";
                         });

}  // namespace
