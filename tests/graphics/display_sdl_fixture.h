// The display on the real back end under SDL's dummy video driver: a window for the test,
// the renderer's output read back, and a view of four flat quadrants checked in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "platform/timers.h"
#include "sys/backend.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_manual.h"
#include "sys/video_sdl.h"
#include "sys/window_sdl.h"

namespace display_sdl {

inline int g_sdlReloads = 0;
inline void CountSdlReload() {
    ++g_sdlReloads;
}

// Four flat quadrants, so scaled output can be checked inside each of them.
inline constexpr uint16_t kQuadrant[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
inline constexpr uint32_t kQuadrantArgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Channels within a few steps: RGB565 is widened to 8 bits per channel without rounding.
inline bool Near(uint32_t got, uint32_t want) {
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

// The view occupies rect of the output: quadrant centres show their colours, outside is black.
inline void ExpectViewAt(const Output& out, const sys::VideoRect& r) {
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
        if (!driver || std::string(driver) != "dummy")
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
        sys::SetBackend(sys::Backend::Real);
        // A counter of known rate without calibrating one (that would take real time).
        sys::UseNanosecondCounter();
        Timers.TscTicksPerSecond = 1000000000;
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
        Video.ViewOffsetX = (1024 - width) / 2;
        Video.ViewOffsetY = (1024 - height) / 2;
        return result;
    }
    SDL_Window* window_ = nullptr;
};

}  // namespace display_sdl
