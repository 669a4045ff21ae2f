// The props of level 8 in the running game: the door opens when shot and the pot breaks in
// steps, as the F12 screenshots show, and the hits score.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

struct Area {
    int x0, y0, x1, y1;  // game pixels, inclusive
};
// Where level 8 shows the door's wide closed leaf (gone once it has opened) and the pot's
// rim (knocked out by its second step), at the level's starting camera.
constexpr Area kDoorLeaf = {100, 130, 114, 178};
constexpr Area kPotRim = {172, 292, 188, 298};

// The door's wood and the pot's clay, light or dark (the boards' seams, battens and grain):
// red well above blue, green between.
bool Wooden(const uint8_t* p) {
    return p[0] > 50 && p[0] > p[2] + 30 && p[1] < p[0];
}

// The share of the area's pixels that are wooden, in percent.
int WoodenPercent(const qftool::RgbaImage& image, Area a) {
    int wood = 0, all = 0;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x, ++all) wood += Wooden(image.At(x, y));
    return wood * 100 / all;
}

TEST_F(GameTest, TheDoorOpensAndThePotBreaksWhenShot) {
    std::string script = "60 newgame arcade level08\n61 wait state 2\n";
    script += ScriptScreenshot(120);
    // The first hit rattles the closed door, the second opens it; two hits break the pot
    // by two steps.
    script += ScriptShoot(150, "DOOR") + ScriptShoot(210, "DOOR") + ScriptShoot(270, "POT") +
              ScriptShoot(330, "POT");
    script += ScriptScreenshot(400) + ScriptScreenshot(460);
    script += "480 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 3u) << game_.Output();
    const qftool::RgbaImage& before = shots[0];
    EXPECT_GT(WoodenPercent(before, kDoorLeaf), 80) << "the closed door";
    EXPECT_GT(WoodenPercent(before, kPotRim), 80) << "the whole pot";
    // An open door and a broken pot stay so, but a hen may fly past one of the two later
    // screenshots: the clearer of them counts.
    int door = 100, rim = 100;
    for (size_t k = 1; k < shots.size(); ++k) {
        door = std::min(door, WoodenPercent(shots[k], kDoorLeaf));
        rim = std::min(rim, WoodenPercent(shots[k], kPotRim));
    }
    EXPECT_LT(door, 20) << "the door stands open";
    EXPECT_LT(rim, 20) << "the pot lost its rim";

    const std::vector<ClockSample> samples = ClockSamples(game_.TraceLines());
    ASSERT_FALSE(samples.empty());
    int best = 0;
    for (const ClockSample& s : samples)
        if (s.level == 8) best = std::max(best, s.score);
    EXPECT_GT(best, 0) << "the hits paid";
}

}  // namespace
