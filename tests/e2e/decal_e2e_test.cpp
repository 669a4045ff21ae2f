// Bullet holes in the running game: pistol shots at the trees of the first level leave marks
// that the F12 screenshots show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

struct Point {
    int x, y;
};

// Points on the front tree crown that LEVEL05 shows at its starting camera, at least 30
// pixels above the bottom edge and 60 from the sides (the pointer at an edge scrolls), left
// of the mascot's HUD plate.
const Point kShots[] = {{248, 447}, {272, 439}, {262, 450}};
// The crosshair waits here, in the sky, while the screenshots are taken.
const Point kPark = {320, 80};
// A hole lies within this distance of its click (the pistol's spread and the hole's size);
// beyond kUntouched the trees stay as they were.
constexpr int kNear = 8;
constexpr int kUntouched = 14;

// The script moves the pointer in window pixels: the dummy driver's 1024 x 768 desktop shows
// the 640 x 480 game scaled by 1.6.
std::string Move(int call, Point p) {
    const int x = (p.x * 1024 + 639) / 640, y = (p.y * 768 + 479) / 480;
    return std::to_string(call) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
std::string Screenshot(int call) {
    return std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
}

struct Shot {
    qftool::RgbaImage image;
    const uint8_t* At(int x, int y) const { return image.At(x, y); }
};

std::vector<Shot> Screenshots(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().extension() == ".BMP") paths.push_back(item.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Shot> shots;
    for (const fs::path& p : paths)
        shots.push_back({qftool::ReadBmp(qftool::ReadBytes(p.string()))});
    return shots;
}

// The crowns of the sample trees: green with little red and blue.
bool Crown(const uint8_t* p) {
    return p[0] < 70 && p[1] > 90 && p[2] < 80;
}

// The decal colours are pale (red and green 170..239, blue 200..249): a pixel blended towards
// one rose in every channel, red and blue clearly.
bool Paled(const uint8_t* before, const uint8_t* after) {
    return after[0] >= before[0] + 16 && after[1] >= before[1] && after[2] >= before[2] + 16 &&
           after[0] <= 240 && after[1] <= 240;
}

bool Same(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int Distance(int x, int y, Point p) {
    return std::max(std::abs(x - p.x), std::abs(y - p.y));
}

TEST_F(GameTest, PistolShotsAtTheTreesLeaveHolesInTheScreenshot) {
    // Call numbers count from the start of play; the level-start fade takes 38 frames.
    std::string script = "60 newgame arcade\n61 wait state 2\n";
    script += Move(80, kPark) + Screenshot(100);
    int call = 120;
    for (const Point& p : kShots) {
        script += Move(call, p);
        script +=
            std::to_string(call + 2) + " down left\n" + std::to_string(call + 4) + " up left\n";
        call += 20;
    }
    // A hole burns into its tile after its flash frames, 6 ticks each (a call may hold the
    // tick still: the margin); two shots a second apart tell the holes from hens passing by.
    script += Move(call, kPark) + Screenshot(call + 90) + Screenshot(call + 150);
    script += std::to_string(call + 170) + " quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<Shot> shots = Screenshots(dir_);
    ASSERT_EQ(shots.size(), 3u) << game_.Output();
    for (const Shot& s : shots) {
        ASSERT_EQ(s.image.width, 640);
        ASSERT_EQ(s.image.height, 480);
    }
    const Shot &before = shots[0], &after = shots[1], &later = shots[2];
    for (const Point& p : kShots)
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                ASSERT_TRUE(Crown(before.At(p.x + dx, p.y + dy)))
                    << "not on the trees: " << p.x << "," << p.y;

    // Around each click the trees paled towards the decal colour, and stay so.
    for (const Point& p : kShots) {
        int paled = 0;
        for (int y = p.y - kNear; y <= p.y + kNear; ++y)
            for (int x = p.x - kNear; x <= p.x + kNear; ++x)
                paled +=
                    Paled(before.At(x, y), after.At(x, y)) && Same(after.At(x, y), later.At(x, y));
        EXPECT_GE(paled, 12) << p.x << "," << p.y;
    }
    // The rest of the trees did not change (a hen may cross them, but not stand still).
    int crown = 0, changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!Crown(before.At(x, y))) continue;
            bool far = true;
            for (const Point& p : kShots) far = far && Distance(x, y, p) > kUntouched;
            if (!far) continue;
            ++crown;
            changed +=
                !Same(before.At(x, y), after.At(x, y)) && Same(after.At(x, y), later.At(x, y));
        }
    EXPECT_GT(crown, 1000);
    EXPECT_EQ(changed, 0);
}

}  // namespace
