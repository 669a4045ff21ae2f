// Looking over the running game's first level: the right arrow held scrolls the view, the
// pointer at the left edge brings it back twice as fast, and without input it stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// Rows where LEVEL05's hills stand against the sky at the starting camera, below the heights
// its hens fly at; the hills layer moves 3.2 pixels a camera step.
constexpr int kBandTop = 320;
constexpr int kBandBottom = 400;
// The HUD's bonus meter stands at the right edge of that band and does not scroll.
constexpr int kBandRight = 600;
constexpr int kMaxShift = 200;

struct Fit {
    int shift = 0;  // how far the band moved left from `before` to `after`
    double match = 0.0;
};

// The hills and the sky of the band are darker in red than what passes in front of them (hens,
// the eggs that splat on the screen at random, the crosshair): those pixels are not compared.
constexpr int kForegroundRed = 200;
bool InFront(const uint8_t* p) {
    return p[0] > kForegroundRed;
}

// The crosshair and the translucent gun under it stand where the pointer rests (it does not move
// before the last shot) while the view scrolls behind them: that part of the band is left out.
constexpr int kSightLeft = 140, kSightRight = 280, kSightTop = 240;
bool UnderTheSight(int x, int y) {
    return x >= kSightLeft && x < kSightRight && y >= kSightTop;
}

// The share of band pixels of `after` that `before` shows `d` pixels further right.
double MatchAt(const qftool::RgbaImage& before, const qftool::RgbaImage& after, int d) {
    int same = 0, total = 0;
    const int end = std::min({after.width, before.width - d, kBandRight, kBandRight - d});
    for (int y = kBandTop; y < kBandBottom; ++y)
        for (int x = std::max(0, -d); x < end; ++x) {
            const uint8_t* a = before.At(x + d, y);
            const uint8_t* b = after.At(x, y);
            if (InFront(a) || InFront(b) || UnderTheSight(x + d, y) || UnderTheSight(x, y))
                continue;
            same += a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            ++total;
        }
    return total ? static_cast<double>(same) / total : 0.0;
}

// The shift that lays the band of `after` best over `before`.
Fit BestShift(const qftool::RgbaImage& before, const qftool::RgbaImage& after) {
    Fit best;
    for (int d = -kMaxShift; d <= kMaxShift; ++d) {
        const double match = MatchAt(before, after, d);
        if (match > best.match) best = {d, match};
    }
    return best;
}

TEST_F(GameTest, TheArrowKeysAndThePointerAtTheEdgeScrollTheView) {
    // The new game puts the pointer at (200, 200); the script moves it in window pixels (the
    // dummy driver's 1024 x 768 desktop shows the game scaled by 1.6).
    const std::string script =
        "60 newgame arcade\n61 wait state 2\n"
        // well after the level-start fade, which a loaded machine draws late
        "160 keydown F12\n162 keyup F12\n"
        "170 keydown Right\n194 keyup Right\n"  // 25 steps right
        "300 keydown F12\n302 keyup F12\n"
        "360 keydown F12\n362 keyup F12\n"  // nothing moved the view meanwhile
        // x 10: two steps left a call for 12 calls, then x 45: one step
        "370 move 16 384\n382 move 72 384\n383 move 512 384\n"
        "440 keydown F12\n442 keyup F12\n"
        "460 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 4u) << game_.Output();
    for (const qftool::RgbaImage& s : shots) {
        ASSERT_EQ(s.width, 640);
        ASSERT_EQ(s.height, 480);
    }
    const Fit right = BestShift(shots[0], shots[1]);
    EXPECT_NEAR(right.shift, 80, 2);
    EXPECT_GT(right.match, 0.97);
    EXPECT_LT(MatchAt(shots[0], shots[1], 0), 0.9);

    const Fit still = BestShift(shots[1], shots[2]);
    EXPECT_EQ(still.shift, 0);
    EXPECT_GT(still.match, 0.97);

    const Fit back = BestShift(shots[0], shots[3]);
    EXPECT_NEAR(back.shift, 0, 2);
    EXPECT_GT(back.match, 0.97);
}

}  // namespace
