// The loading screen between the menu and a level, and a star trail in play, as the F12
// screenshots of the running game show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

struct Area {
    int x0, y0, x1, y1;  // game pixels, inclusive
};

std::string Screenshot(int call) {
    return std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
}

bool Near(const uint8_t* p, int r, int g, int b, int tolerance = 40) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
}

// Pixels of the area within the tolerance of a colour.
int CountNear(const qftool::RgbaImage& image, Area a, int r, int g, int b, int tolerance = 40) {
    int n = 0;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x) n += Near(image.At(x, y), r, g, b, tolerance);
    return n;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

TEST_F(GameTest, TheLoadingScreenShowsBetweenTheMenuAndTheLevel) {
    for (const auto& [W, resolution] : {std::pair{640, 0}, std::pair{800, 1}}) {
        SCOPED_TRACE(W);
        UseResolution(dir_, resolution);
        std::string script = "60 newgame arcade\n61 wait state 5\n";
        script += Screenshot(120);
        script += "122 wait state 2\n200 quit\n";
        game_.Start(dir_, script);
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        SetShotsAside(dir_, "loading" + std::to_string(W));
        ASSERT_EQ(shots.size(), 1u) << game_.Output();
        const qftool::RgbaImage& s = shots[0];
        ASSERT_EQ(s.width, W);
        const int ground = s.height - 215;
        // The logo at the top, the runner's blue shirt and the hen's white along the ground.
        EXPECT_GT(CountNear(s, {0, 0, W - 1, 120}, 0xF0, 0xB4, 0x3C), 600)
            << "the logo's golden plate";
        EXPECT_GT(CountNear(s, {0, ground, W - 1, ground + 140}, 0x30, 0x70, 0xD0), 200)
            << "the runner";
        EXPECT_GT(CountNear(s, {0, ground - 40, W - 1, ground + 40}, 0xF2, 0xEE, 0xE4, 12), 300)
            << "the hen";
        // The caption's text in the middle band.
        int caption = 0;
        for (int y = 170; y <= 240; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = s.At(x, y);
                caption += p[0] + p[1] + p[2] > 200;
            }
        EXPECT_GT(caption, 100) << "the caption";
        // The egg row: cells that hatch show the chick's yellow, the rest whole shells. Eggs
        // hatch from the left. The sample level's few files leave the progress near 0 while
        // they load, and the level start sets it to 100: a second in, the row is whole or
        // hatching.
        int hatched = 0, whole = 0;
        bool wholeBeforeHatched = false;
        for (int i = 0; i < W / 20 + 1; ++i) {
            const Area cell = {20 * i + 1, s.height - 31, std::min(W - 1, 20 * i + 16),
                               s.height - 12};
            if (CountNear(s, cell, 0xFF, 0xDC, 0x28, 30) > 10) {
                ++hatched;
                wholeBeforeHatched = wholeBeforeHatched || whole > 0;
            } else if (CountNear(s, cell, 0xFF, 0xF3, 0xDA, 12) > 60) {
                ++whole;
            }
        }
        EXPECT_GT(hatched + whole, W / 20 - 12) << "the egg row";
        EXPECT_FALSE(wholeBeforeHatched) << "eggs hatch from the left";
    }

    // Start-up loaded the five star paths and ten sparkles without a refusal.
    EXPECT_EQ(game_.Output().find("INFO: star"), std::string::npos) << game_.Output();

    // Event 0 ended the wait: the level plays.
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_GE(IndexOf(lines, "seed 1"), 0);
    const int loading = IndexOf(lines, "flow loading screen");
    const int play = IndexOf(lines, "flow play LEVEL05", std::max(loading, 0));
    ASSERT_GE(loading, 0) << game_.Output();
    ASSERT_GT(play, loading) << game_.Output();
    EXPECT_GT(IndexOf(lines, "state 2", play), play) << game_.Output();
}

}  // namespace
