// The impact shape: the decal pictures as blend levels, laid by the game with the hit at
// pixel (21, 33).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "qftool/art.h"
#include "qftool/image_writers.h"

namespace {

constexpr int kHitX = 21, kHitY = 33;

struct Levels {
    int width = 0, height = 0;
    std::vector<int> level;  // per pixel, 0..31
    int At(int x, int y) const { return level[static_cast<size_t>(y) * width + x]; }
    int Covered() const {
        int n = 0;
        for (int l : level) n += l > 0;
        return n;
    }
};

// Frame n as the game reads it: the B8 file's blend level per pixel.
Levels Frame(int n, std::vector<uint8_t>* file = nullptr) {
    const qftool::RgbaImage art = qftool::DrawArt("impact", {{"frame", std::to_string(n)}});
    const std::vector<uint8_t> b8 = qftool::WriteB8(qftool::LevelsFromAlpha(art));
    if (file) *file = b8;
    Levels out;
    out.width = b8[0] | b8[1] << 8;
    out.height = b8[2] | b8[3] << 8;
    for (size_t i = 516; i < b8.size(); ++i) {
        const int index = b8[i];
        out.level.push_back((b8[4 + 2 * index] | b8[5 + 2 * index] << 8) & 0x1F);
    }
    return out;
}

TEST(ImpactArt, TenFramesFitTheDecalBuffersWithTheMarkAtTheHitPoint) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> file;
        const Levels f = Frame(n, &file);
        EXPECT_LE(file.size(), 3000u);        // the aim-sign frame buffer
        EXPECT_LE(f.width * f.height, 1300);  // what a decal blends
        ASSERT_GT(f.width, kHitX);
        ASSERT_GT(f.height, kHitY);
        EXPECT_GT(f.At(kHitX, kHitY), 0);
        // Nothing beyond the mark's radius (8 by default) of the hit point.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (std::abs(x - kHitX) > 8 || std::abs(y - kHitY) > 8) {
                    EXPECT_EQ(f.At(x, y), 0) << x << "," << y;
                }
    }
}

TEST(ImpactArt, TheFlashGrowsThenFadesAndTheHoleIsSmallAndStrong) {
    std::array<Levels, 11> f;
    for (int n = 1; n <= 10; ++n) f[n] = Frame(n);
    for (int n = 2; n <= 5; ++n) EXPECT_GT(f[n].Covered(), f[n - 1].Covered()) << n;
    for (int n = 5; n <= 9; ++n) EXPECT_LT(f[n].At(kHitX, kHitY), f[n - 1].At(kHitX, kHitY)) << n;
    EXPECT_GE(f[1].At(kHitX, kHitY), 28);
    EXPECT_LT(f[10].Covered(), f[5].Covered());
    EXPECT_GE(f[10].At(kHitX, kHitY), 28);

    // The radius widens the picture and the mark; a frame outside 1..10 is refused.
    const qftool::RgbaImage wide = qftool::DrawArt("impact", {{"frame", "3"}, {"radius", "12"}});
    EXPECT_EQ(wide.width, kHitX + 13);
    EXPECT_EQ(wide.height, kHitY + 13);
    EXPECT_THROW(qftool::DrawArt("impact", {{"frame", "11"}}), std::runtime_error);
    EXPECT_THROW(qftool::DrawArt("impact", {{"frame", "0"}}), std::runtime_error);
}

}  // namespace
