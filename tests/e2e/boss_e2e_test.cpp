// The boss level in the running game: the automatic hits take the field's few hens, the
// camera travels to the boss area at the right end of the hill, and the boss key hides the
// game behind its neutral picture and gives it back.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"

using namespace e2e;

namespace {

// Pixels of the image whose colour is one of the colours.
int PixelsOf(const qftool::RgbaImage& image, const std::set<uint16_t>& colours) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += colours.count(Pixel565(image.At(x, y)));
    return n;
}

// The main colours of a picture: those of at least a sixth of its opaque pixels.
std::set<uint16_t> MainColours(const qftool::RgbaImage& picture) {
    std::map<uint16_t, int> count;
    int opaque = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y)[3] == 255) {
                ++opaque;
                ++count[Pixel565(picture.At(x, y))];
            }
    std::set<uint16_t> out;
    for (const auto& [colour, n] : count)
        if (n * 6 >= opaque) out.insert(colour);
    return out;
}

TEST_F(GameTest, TheCameraTravelsToTheBossAndTheBossKeyHidesTheGameAndGivesItBack) {
    // The default key table: B is the boss key. The field's hens run out after about 17 s of
    // automatic hits; the travel and the pause take 3 s more.
    const std::string script =
        "60 newgame arcade level10\n61 wait state 2\n"
        "200 keydown F12\n202 keyup F12\n"    // the field before the boss
        "1700 keydown F12\n1702 keyup F12\n"  // the boss area
        "1720 keydown B\n1722 keyup B\n"
        "1760 keydown F12\n1762 keyup F12\n"  // the picture
        "1800 keydown B\n1802 keyup B\n"
        "1840 keydown F12\n1842 keyup F12\n"  // the game again
        "1860 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 4u) << out;
    const int pixels = shots[0].width * shots[0].height;
    // The boss area's unlit poles, whose colours are drawn nowhere else on the level, and the
    // boss key's picture, pixel for pixel.
    const std::set<uint16_t> pole =
        MainColours(qftool::ReadSpr(PakEntryBytes(dir_ / "level10.PAK", "CASTLE\\POLE0.SPR"), 0));
    ASSERT_FALSE(pole.empty());
    const auto PolePixels = [&](const qftool::RgbaImage& image) { return PixelsOf(image, pole); };
    const qftool::RgbaImage picture =
        qftool::ReadBmp(qftool::ReadBytes((dir_ / "BOSS640.PIC").string()));
    const auto PicturePixels = [&](const qftool::RgbaImage& image) {
        int same = 0;
        for (int y = 0; y < image.height && y < picture.height; ++y)
            for (int x = 0; x < image.width && x < picture.width; ++x)
                same += Pixel565(image.At(x, y)) == Pixel565(picture.At(x, y));
        return same;
    };
    EXPECT_EQ(PolePixels(shots[0]), 0) << "the boss area already in view";
    EXPECT_GT(PolePixels(shots[1]), 1000) << "no boss area after the travel";
    EXPECT_GT(PicturePixels(shots[2]), pixels * 9 / 10) << "the boss key's picture";
    EXPECT_EQ(PolePixels(shots[2]), 0);
    EXPECT_GT(PolePixels(shots[3]), 1000) << "the game after the second press";
    EXPECT_LT(PicturePixels(shots[3]), pixels / 10);

    // Into the boss-key state and back into play, in that order.
    bool entered = false, back = false;
    for (const std::string& line : game_.TraceLines()) {
        if (line.rfind("state 11 ", 0) == 0) entered = true;
        if (entered && line.rfind("state 2 ", 0) == 0) back = true;
    }
    EXPECT_TRUE(entered) << out;
    EXPECT_TRUE(back) << out;
}

}  // namespace
