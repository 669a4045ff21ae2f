#include "graphics/pixel_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/display.h"

namespace {

std::vector<uint16_t> Image(int w, int h, std::vector<uint16_t> px) {
    std::vector<uint16_t> img{static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    img.insert(img.end(), px.begin(), px.end());
    return img;
}

int Ref(int d, int level) { return static_cast<int>(std::nearbyint(d * level / 32.0)); }

TEST(BlendTables, EveryEntryRoundsHalfToEven) {
    for (int level = 0; level < kBlendLevels; ++level) {
        for (int i = 0; i < 256; ++i) {
            int d = i - 127;
            int want = (d >= -31 && d <= 31) ? Ref(d, level) : 0;
            ASSERT_EQ(BlendTables.blue[level][i], want) << level << " " << d;
        }
        for (int i = 0; i < 128; ++i) {
            int d = i - 63;
            ASSERT_EQ(BlendTables.green[level][i], (d >= -63 && d <= 63) ? Ref(d, level) * 32 : 0);
            int red = (d >= -31 && d <= 31) ? Ref(d, level) * 2048 : 0;
            ASSERT_EQ(static_cast<uint16_t>(BlendTables.red[level][i]), static_cast<uint16_t>(red));
        }
    }
    EXPECT_EQ(BlendTables.blue[16][127 - 31], -16);  // -15.5 goes to the even -16
    EXPECT_EQ(BlendTables.blue[32][127 + 31], 31);
    EXPECT_EQ(BlendTables.blue[0][127 + 31], 0);
}

TEST(ShiftTable, LogOfPowersOfTwoOnly) {
    for (int n = 0; n < kShiftTableSize; ++n) {
        bool power = n >= 2 && (n & (n - 1)) == 0;
        ASSERT_EQ(ShiftTable[n], power ? static_cast<int>(std::log2(n)) : 0) << n;
    }
}

TEST(BrightnessTables, WithinOneUnitOfTheProduct) {
    for (int level = 0; level < kBlendLevels; ++level)
        for (int v = 0; v < 64; ++v) {
            double want = v * (32 - level) / 32.0;
            EXPECT_LE(std::abs(BrightnessTables.green[level][v] / 32 - want), 1.0);
            if (v < 32) {
                EXPECT_LE(std::abs(BrightnessTables.red[level][v] / 2048 - want), 1.0);
                EXPECT_GE(BrightnessTables.blue[level][v], 1);
                EXPECT_LE(std::abs(BrightnessTables.blue[level][v] - std::max(want, 1.0)), 1.0);
            }
        }
    for (int v = 0; v < 32; ++v) {
        EXPECT_EQ(BrightnessTables.blue[0][v], v == 0 ? 1 : v);
        EXPECT_EQ(BrightnessTables.red[0][v], v << 11);
        EXPECT_EQ(BrightnessTables.blue[32][v], 1);
        EXPECT_EQ(BrightnessTables.red[32][v], 0);
    }
    EXPECT_EQ(BrightnessTables.red[0][40], 0);  // only 32 red entries
}

TEST(BlitRect16, FlagsMirrorAndFlip) {
    const uint16_t src[4] = {1, 2, 3, 4};
    struct Case {
        int flags;
        std::vector<uint16_t> want;
    } cases[] = {{0, {1, 2, 3, 4}}, {1, {2, 1, 4, 3}}, {2, {3, 4, 1, 2}}, {3, {4, 3, 2, 1}}};
    for (const Case& c : cases) {
        std::vector<uint16_t> dst(4, 0);
        BlitRect16(0, 0, 2, 2, 2, src, 0, 0, 2, dst.data(), c.flags);
        EXPECT_EQ(dst, c.want) << c.flags;
    }
}

TEST(BlitRect16, NegativeCoordinatesAndEmptySizes) {
    const uint16_t src[4] = {1, 2, 3, 4};
    std::vector<uint16_t> dst(9, 0);
    BlitRect16(-3, -1, 2, 1, 2, src, -5, 1, 3, dst.data(), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{0, 0, 0, 1, 2, 0, 0, 0, 0}));
    std::vector<uint16_t> untouched(9, 0);
    for (int w : {0, -1, 0x10000, 0x8000}) {
        BlitRect16(0, 0, w, 1, 2, src, 0, 0, 3, untouched.data(), 0);
        BlitRectKeyed16(0, 0, 1, w, 2, src, 0, 0, 3, untouched.data(), 0);
    }
    EXPECT_EQ(untouched, std::vector<uint16_t>(9, 0));
}

TEST(BlitRectKeyed16, ZeroSourcePixelsKeepTheDestination) {
    const uint16_t src[4] = {0, 7, 8, 0};
    for (int flags : {0, 1}) {
        std::vector<uint16_t> dst{9, 9, 9, 9};
        BlitRectKeyed16(0, 0, 2, 2, 2, src, 0, 0, 2, dst.data(), flags);
        EXPECT_EQ(dst, flags ? (std::vector<uint16_t>{7, 9, 9, 8})
                             : (std::vector<uint16_t>{9, 7, 8, 9}));
    }
}

TEST(ClearRect16, ClearsTheRectangleOnly) {
    std::vector<uint16_t> px(9, 5);
    ClearRect16(-1, 1, 2, 2, 3, px.data());
    EXPECT_EQ(px, (std::vector<uint16_t>{5, 5, 5, 0, 0, 5, 0, 0, 5}));
    ClearRect16(0, 0, 0, 3, 3, px.data());
    EXPECT_EQ(px[0], 5);
}

TEST(BlendImage16, LevelsAndKeying) {
    struct Case {
        int level;
        uint16_t src, dst, want;
    } cases[] = {
        {16, 0xFFFF, 0x0000, 0x8410},  // half of white over black
        {32, 0x1234, 0xFFFF, 0x1234},  // level 32 copies
        {0, 0x1234, 0xABCD, 0xABCD},   // level 0 leaves
        {40, 0x1234, 0xFFFF, 0x1234},  // clamped to 32
        {-3, 0x1234, 0xABCD, 0xABCD},  // clamped to 0
        {255, 0xF800, 0x001F, 0xF800},
        {16, 0x0000, 0x4321, 0x4321},  // source 0 leaves the background
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> src = Image(1, 1, {c.src});
        uint16_t dst = c.dst;
        BlendImage16(c.level, src.data(), &dst);
        EXPECT_EQ(dst, c.want) << c.level;
    }
}

TEST(TintRect16, MovesNonZeroPixelsOnly) {
    std::vector<uint16_t> px{0, 0x0000, 0xFFFF, 0x001F};
    TintRect16(0xF800, 99, 2, 2, 2, px.data());  // level clamped to 32
    EXPECT_EQ(px, (std::vector<uint16_t>{0, 0, 0xF800, 0xF800}));
}

TEST(BlendPalettedImage, LevelsFromTheLowBitsOfEachEntry) {
    std::vector<uint8_t> image8(516 + 3, 0);
    image8[0] = 3;
    image8[2] = 1;
    image8[4 + 2 * 1] = 0x20 | 16;  // index 1: level 16 (upper bits ignored)
    image8[4 + 2 * 2] = 0;          // index 2: level 0
    image8[516] = 1;
    image8[517] = 2;
    image8[518] = 1;
    std::vector<uint16_t> px{0x0000, 0xFFFF, 0xFFFF};
    px[0] = 0;  // destination 0 is skipped
    BlendPalettedImage(0x0000, image8.data(), px.data());
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0xFFFF);
    EXPECT_EQ(px[2], BlendPixel565(0xFFFF, 0, 16));
}

TEST(FadeStepTowards, BlackToWhiteStepCounts) {
    std::vector<uint16_t> target = Image(2, 1, {0xFFFF, 0x1234});
    std::vector<uint16_t> image = Image(2, 1, {0x0000, 0x1234});
    for (int i = 0; i < 31; ++i) FadeStepTowards(target.data(), image.data());
    EXPECT_EQ(image[2] >> 11, 31);
    EXPECT_EQ(image[2] & 0x1F, 31);
    EXPECT_EQ((image[2] >> 5) & 0x3F, 62);
    FadeStepTowards(target.data(), image.data());
    EXPECT_EQ(image[2], 0xFFFF);
    EXPECT_EQ(image[3], 0x1234);
    std::vector<uint16_t> down = Image(1, 1, {0xFFFF});
    std::vector<uint16_t> black = Image(1, 1, {0x0000});
    FadeStepTowards(black.data(), down.data());
    EXPECT_EQ(down[2], (30 << 11) | (61 << 5) | 30);
}

TEST(DrawImage16, Converts555AndNeedsTheLock) {
    std::vector<uint16_t> target(4 * 4, 0);
    std::vector<uint16_t> img = Image(2, 1, {0xFFFF, 0xF81F});
    uint16_t* savedPixels = RenderTargetPixels;
    int savedPitch = RenderTargetPitch, saved555 = Is555Display;
    RenderTargetPixels = nullptr;
    DrawImage16(0, 0, img.data());  // unlocked: nothing, no crash
    RenderTargetPixels = target.data();
    RenderTargetPitch = 4;
    Is555Display = 1;
    DrawImage16(1, 1, img.data());
    DrawImage16(-1, 0, img.data());
    EXPECT_EQ(target[5], 0x7FFF);
    EXPECT_EQ(target[6], 0x7C1F);
    EXPECT_EQ(target[0], 0);
    Is555Display = 0;
    DrawImage16(0, 2, img.data());
    EXPECT_EQ(target[8], 0xFFFF);
    RenderTargetPixels = savedPixels;
    RenderTargetPitch = savedPitch;
    Is555Display = saved555;
}

TEST(ScaleImage16, HalvesByAveragingNonZeroPixels) {
    std::vector<uint16_t> src = Image(4, 2, {0, 0, 0x0800, 0x1000, 0, 0xF800, 0x0800, 0x1000});
    std::vector<uint16_t> out(2, 0xAAAA);
    ScaleImage16(2, 1, 0, 2, src.data(), out.data());
    EXPECT_EQ(out[0], 0xF800);  // three zeros and one red
    // The mean of red 1 and red 2 rounds in its own field: no green bits appear.
    EXPECT_EQ(out[1], 0x1000);
    std::vector<uint16_t> zeros = Image(2, 2, {0, 0, 0, 0});
    ScaleImage16(1, 1, 0, 2, zeros.data(), out.data());
    EXPECT_EQ(out[0], 0);
}

TEST(ScaleImage16, UpscalingRepeatsRatherThanLeavingGaps) {
    std::vector<uint16_t> src = Image(2, 1, {0x1111, 0x2222});
    std::vector<uint16_t> out(8, 0);
    int step = static_cast<int>(65535.0 / 2.0);
    ScaleImage16(4, 2, step % 65535, step / 65535, src.data(), out.data());
    for (uint16_t p : out) EXPECT_NE(p, 0);
    EXPECT_EQ(out[0], 0x1111);
    EXPECT_EQ(out[3], 0x2222);
    std::vector<uint16_t> rev(2, 0);
    ScaleImage16(2, 1, 0, -1, src.data(), rev.data());
    EXPECT_EQ(rev, (std::vector<uint16_t>{0x2222, 0x1111}));
}

TEST(ShrinkImage16, BackgroundFillsTransparentPixels) {
    std::vector<uint16_t> src = Image(2, 2, {0, 0x0800, 0x0800, 0x0800});
    std::vector<uint16_t> background = Image(1, 1, {0x1800});
    std::vector<uint16_t> out = Image(0, 0, {0});
    ShrinkImage16(50, 0, src.data(), background.data(), out.data());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 0x1000);  // (3 + 1 + 1 + 1) / 4 = 1.5 -> 2
    std::vector<uint16_t> empty = Image(2, 2, {0, 0, 0, 0});
    ShrinkImage16(50, 1, empty.data(), background.data(), out.data());
    EXPECT_EQ(out[2], 0);
    std::vector<uint16_t> keep = Image(7, 7, {0});
    ShrinkImage16(0, 0, src.data(), background.data(), keep.data());
    EXPECT_EQ(keep[0], 7);
}

// The shrinker as its box walk reads: every pixel of every box, a transparent one counted as
// the background pixel at the output position.
std::vector<uint16_t> PlainShrink(int percent, int mirror, const std::vector<uint16_t>& src,
                                  const std::vector<uint16_t>& background) {
    const double f = percent / 100.0;
    const int srcW = src[0], srcH = src[1];
    const int outW = static_cast<int>(f * srcW), outH = static_cast<int>(f * srcH);
    std::vector<uint16_t> out = background;
    if (outW <= 0 || outH <= 0) return out;
    const unsigned step = static_cast<unsigned>(65535 / f);
    const uint32_t step16 = step / 65535 * 65536u + step % 65535;
    auto walk = [step16](uint32_t& acc, int& next, int limit, int& start, int& count) {
        acc += step16;
        const int n = static_cast<int>(acc >> 16);
        acc &= 0xFFFF;
        start = next;
        count = n == 0 ? 1 : n;
        next += n;
        if (start >= limit) count = 0;
        else if (start + count > limit) count = limit - start;
    };
    uint32_t rowAcc = 0;
    int rowNext = 0;
    for (int oy = 0; oy < outH; ++oy) {
        int row0, rows;
        walk(rowAcc, rowNext, srcH, row0, rows);
        uint32_t colAcc = 0;
        int colNext = 0;
        for (int ox = 0; ox < outW; ++ox) {
            int col0, cols;
            walk(colAcc, colNext, srcW, col0, cols);
            const uint16_t under = background[2 + static_cast<size_t>(oy * outW + ox)];
            uint32_t r = 0, g = 0, b = 0, n = 0;
            bool any = false;
            for (int y = row0; y < row0 + rows; ++y)
                for (int x = col0; x < col0 + cols; ++x) {
                    uint16_t p = src[2 + static_cast<size_t>(y * srcW + (mirror ? srcW - 1 - x : x))];
                    any = any || p != 0;
                    if (p == 0) p = under;
                    r += p >> 11;
                    g += (p >> 5) & 0x3F;
                    b += p & 0x1F;
                    ++n;
                }
            auto mean = [n](uint32_t sum) { return (sum * 2 + n) / (n * 2); };
            out[2 + static_cast<size_t>(oy * outW + ox)] =
                any ? static_cast<uint16_t>((mean(r) << 11) | (mean(g) << 5) | mean(b)) : 0;
        }
    }
    out[0] = static_cast<uint16_t>(outW);
    out[1] = static_cast<uint16_t>(outH);
    return out;
}

TEST(ShrinkImage16, MatchesThePlainBoxWalk) {
    struct Case {
        int w, h;
    };
    // Narrow, odd and power-of-two sizes, a star frame, and one wider than the column sums.
    const Case sizes[] = {{1, 1}, {2, 2}, {7, 3}, {8, 8}, {9, 5}, {3, 9}, {64, 64}, {1100, 3}};
    unsigned state = 11;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (const Case& c : sizes) {
        std::vector<uint16_t> src = Image(c.w, c.h, {});
        for (int i = 0; i < c.w * c.h; ++i)
            // A third transparent; the rest any colour, white and the top of each channel too.
            src.push_back(next() % 3 == 0 ? 0 : (next() % 5 == 0 ? 0xFFFF : static_cast<uint16_t>(next() * 7919u)));
        for (int percent : {1, 7, 13, 33, 50, 67, 99, 100, 150}) {
            for (int mirror : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << percent << "% mirror " << mirror);
                const size_t outPixels = static_cast<size_t>(c.w * 3 / 2 + 1) * static_cast<size_t>(c.h * 3 / 2 + 1);
                std::vector<uint16_t> background = Image(0, 0, {});
                for (size_t i = 0; i < outPixels; ++i) background.push_back(static_cast<uint16_t>(next() * 31u));
                std::vector<uint16_t> got = background;
                ShrinkImage16(percent, mirror, src.data(), background.data(), got.data());
                ASSERT_EQ(got, PlainShrink(percent, mirror, src, background));
            }
        }
    }
}

TEST(OutlineMask16, MarksZeroNeighboursInsideTheRectangleOnly) {
    // A 3 x 3 rectangle inside a 5-wide buffer, a pixel on its last row and column.
    const int rl = 5;
    std::vector<uint16_t> src(rl * 4, 0), dst(rl * 4, 0);
    src[2 * rl + 2] = 1;
    OutlineMask16(9, 3, 3, rl, src.data(), dst.data());
    std::vector<uint16_t> want(rl * 4, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            if (!(y == 2 && x == 2)) want[y * rl + x] = 9;
    EXPECT_EQ(dst, want);
    std::vector<uint16_t> small(rl * 4, 0);
    OutlineMask16(9, 2, 3, rl, src.data(), small.data());
    EXPECT_EQ(small, std::vector<uint16_t>(rl * 4, 0));
}

}  // namespace
