// Eggs and the mascot as a player meets them in an arcade game: the hens' eggs splat on the
// glass, and the mascot's face under the score changes from its rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// Where the level scripts put the face at 640 x 480: the HUD's anchor (the screen's middle
// less 30, 72 above the bottom) moved by the face's centre.
constexpr int kFaceX0 = 292, kFaceY0 = 414, kFaceX1 = 330, kFaceY1 = 440;

struct Rgb {
    int r, g, b;
};
// The face's body at rest and in its other moods (data/global.pak.txt, HUD\).
constexpr Rgb kRest = {0xE0, 0xA0, 0x40};
constexpr Rgb kMoods[] = {{0xFF, 0xD8, 0x50}, {0xE0, 0x70, 0x50}, {0x90, 0x90, 0x90}};

bool Near(const uint8_t* p, Rgb c) {
    return std::abs(p[0] - c.r) < 12 && std::abs(p[1] - c.g) < 12 && std::abs(p[2] - c.b) < 12;
}

int CountInFace(const qftool::RgbaImage& image, Rgb c) {
    int n = 0;
    for (int y = kFaceY0; y <= kFaceY1; ++y)
        for (int x = kFaceX0; x <= kFaceX1; ++x) n += Near(image.At(x, y), c);
    return n;
}

bool FaceAtRest(const qftool::RgbaImage& image) {
    int other = 0;
    for (Rgb c : kMoods) other += CountInFace(image, c);
    return CountInFace(image, kRest) > 40 && other < 10;
}

// The splash's white, which neither the sky, the hills nor the hens show in such amounts.
int SplashPixels(const qftool::RgbaImage& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            n += p[0] >= 244 && p[1] >= 244 && p[2] >= 232;
        }
    return n;
}

TEST_F(GameTest, EggsSplatOnTheGlassAndTheMascotsFaceReacts) {
    std::string script = "60 newgame arcade\n61 wait state 2\n";
    // Three times a second from the start: the HUD is up at once, the first eggs fly a few
    // seconds in, and a mood's face lasts only a moment (a loaded machine shoots late).
    for (int call = 100; call <= 700; call += 20)
        script +=
            std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
    script += "720 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 31u) << game_.Output();
    ASSERT_EQ(shots[0].width, 640);
    EXPECT_TRUE(FaceAtRest(shots[0])) << "the face at rest when play begins";
    int changed = 0, splashed = 0;
    for (const qftool::RgbaImage& shot : shots) {
        changed += !FaceAtRest(shot);
        splashed += SplashPixels(shot) > 3000;
    }
    EXPECT_GE(splashed, 1) << "an egg splashed on the glass";
    EXPECT_GE(changed, 1) << "the face reacted";
}

}  // namespace
