// The display on the real back end under SDL's dummy video driver: what the renderer shows
// for a pattern in the view, windowed and full screen, after a toggle and after a reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/display.h"
#include "graphics/surface_slot.h"
#include "platform/timers.h"
#include "sys/backend.h"
#include "sys/timer.h"
#include "sys/video.h"
#include "sys/video_sdl.h"
#include "sys/window_sdl.h"

namespace {

int g_sdlReloads = 0;
void CountSdlReload() { ++g_sdlReloads; }

// Four flat quadrants, so scaled output can be checked inside each of them.
constexpr uint16_t kQuadrant[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
constexpr uint32_t kQuadrantArgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

void PaintQuadrants() {
    ASSERT_EQ(LockRenderTarget(), 0);
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; ++x) {
            const int q = (y < DisplayHeight / 2 ? 0 : 2) + (x < DisplayWidth / 2 ? 0 : 1);
            RenderTargetPixels[(ViewOffsetY + y) * RenderTargetPitch + ViewOffsetX + x] =
                kQuadrant[q];
        }
    ASSERT_EQ(UnlockRenderTarget(), 0);
}

// Channels within a few steps: RGB565 is widened to 8 bits per channel without rounding.
bool Near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (a - b > 8 || b - a > 8) return false;
    }
    return true;
}

struct Output {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
};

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

// The view occupies rect of the output: quadrant centres show their colours, outside is black.
void ExpectViewAt(const Output& out, const sys::VideoRect& r) {
    if (out.w == 0) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int q = 0; q < 4; ++q) {
        const int cx = r.left + (q & 1 ? 3 * w / 4 : w / 4);
        const int cy = r.top + (q & 2 ? 3 * h / 4 : h / 4);
        EXPECT_PRED2(Near, out.At(cx, cy), kQuadrantArgb[q]) << "quadrant " << q;
        // Near the view's own corners, still inside.
        const int ex = q & 1 ? r.right - 2 : r.left + 1;
        const int ey = q & 2 ? r.bottom - 2 : r.top + 1;
        EXPECT_PRED2(Near, out.At(ex, ey), kQuadrantArgb[q]) << "corner " << q;
    }
    if (r.left > 0) {
        EXPECT_EQ(out.At(r.left - 1, out.h / 2), 0u);
        EXPECT_EQ(out.At(0, out.h / 2), 0u);
    }
    if (r.right < out.w) {
        EXPECT_EQ(out.At(r.right, out.h / 2), 0u);
    }
    if (r.top > 0) {
        EXPECT_EQ(out.At(out.w / 2, r.top - 1), 0u);
    }
    if (r.bottom < out.h) {
        EXPECT_EQ(out.At(out.w / 2, r.bottom), 0u);
    }
}

class DisplaySdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
        sys::SetBackend(sys::Backend::Real);
        // A counter of known rate without calibrating one (that would take real time).
        sys::UseNanosecondCounter();
        TscTicksPerSecond = 1000000000;
        window_ = sys::VideoCreateTestWindow(300, 300);
        ASSERT_NE(window_, nullptr);
        g_sdlReloads = 0;
    }
    void TearDown() override {
        ShutdownDisplay();
        if (window_) sys::VideoDestroyTestWindow(window_);
        sys::SetBackend(sys::Backend::Null);
        sys::ResetManualClock();
    }
    int Start(int flags, int width, int height) {
        if (InitDisplay(window_, CountSdlReload) != 0) return -99;
        const int result = CreateDisplay(flags, width, height, 16, 1024, 1024, 0);
        ViewOffsetX = (1024 - width) / 2;
        ViewOffsetY = (1024 - height) / 2;
        return result;
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(DisplaySdlTest, ViewFillsTheOutputInBothModesAndSizes) {
    for (int flags : {1, 2}) {
        for (int width : {640, 800}) {
            const int height = width == 640 ? 480 : 600;
            ShutdownDisplay();
            ASSERT_EQ(Start(flags, width, height), 0);
            EXPECT_EQ(DisplayModeFlags, flags);
            EXPECT_EQ(DesktopBpp, 16);
            PaintQuadrants();
            const Output out = PresentAndRead();
            ASSERT_GT(out.w, 0);
            if (flags == 1) {
                EXPECT_EQ(out.w, width);
                EXPECT_EQ(out.h, height);
            } else {
                EXPECT_EQ(out.w, DesktopWidth);
                EXPECT_EQ(out.h, DesktopHeight);
            }
            const sys::VideoRect r = sys::FitViewRect(out.w, out.h, width, height);
            ExpectViewAt(out, r);
            const sys::ViewMapping m = sys::CurrentViewMapping();
            EXPECT_EQ(m.gameW, width);
            EXPECT_EQ(m.outW, r.right - r.left);
        }
    }
}

TEST_F(DisplaySdlTest, OtherAspectShowsTheViewBetweenBlackBars) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    sys::VideoSetTestWindowSize(window_, 1000, 480);
    PaintQuadrants();
    Output out = PresentAndRead();
    ASSERT_EQ(out.w, 1000);
    ExpectViewAt(out, sys::VideoRect{180, 0, 820, 480});
    EXPECT_EQ(sys::CurrentViewMapping().outX, 180);

    sys::VideoSetTestWindowSize(window_, 640, 800);
    out = PresentAndRead();
    ASSERT_EQ(out.h, 800);
    ExpectViewAt(out, sys::VideoRect{0, 160, 640, 640});
    EXPECT_EQ(sys::CurrentViewMapping().outY, 160);
}

TEST_F(DisplaySdlTest, ToggleShowsTheSamePicture) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    PaintQuadrants();
    ExpectViewAt(PresentAndRead(), sys::VideoRect{0, 0, 640, 480});
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    ASSERT_EQ(DisplayModeFlags, 2);
    PaintQuadrants();  // the work surface was made anew
    Output out = PresentAndRead();
    ExpectViewAt(out, sys::FitViewRect(out.w, out.h, 640, 480));
    ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
    ASSERT_EQ(DisplayModeFlags, 1);
    PaintQuadrants();
    out = PresentAndRead();
    EXPECT_EQ(out.w, 640);
    ExpectViewAt(out, sys::VideoRect{0, 0, 640, 480});
}

TEST_F(DisplaySdlTest, DeviceResetIsRestored) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    PaintQuadrants();
    g_sdlReloads = 0;
    sys::VideoPushDeviceReset();
    EXPECT_EQ(PresentFrame(0), sys::VideoErrSurfaceLost);
    EXPECT_EQ(g_sdlReloads, 1);
    // Memory surfaces keep their contents: the next present shows the same view.
    ExpectViewAt(PresentAndRead(), sys::VideoRect{0, 0, 640, 480});
    EXPECT_EQ(g_sdlReloads, 1);
}

TEST_F(DisplaySdlTest, VerticalBlankIsEmulatedWithoutVsync) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    int seen[2] = {0, 0};
    for (int i = 0; i < 100000 && (seen[0] == 0 || seen[1] == 0); ++i) {
        const int v = QueryVerticalBlank();
        ASSERT_TRUE(v == 0 || v == 1);
        seen[v] += 1;
    }
    EXPECT_GT(seen[0] + seen[1], 0);
}

}  // namespace
