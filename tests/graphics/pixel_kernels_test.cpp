/*
 * Checks 16-bit pixel copies, blends, fades, scalers and shrinkers, and lookup tables for such
 * work. Some tests compare small cases with results worked out by hand; others run a kernel and a
 * plain pixel-by-pixel version on equal buffers and compare the whole buffers, so a write outside
 * the rectangle fails too. Pictures carry width and height in front of their pixels, while the
 * rectangle calls take a row length in pixels. The kernel choice and the Video fields are shared
 * state, so the tests that change them set them again at their end.
 */
#include "graphics/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "graphics/display.h"
#include "sys/video_manual.h"

namespace {

// Width and height words followed by px. The count of px is not compared with w * h: some tests
// pass an empty list and append the pixels afterwards.
std::vector<uint16_t> Image(int w, int h, std::vector<uint16_t> px) {
    std::vector<uint16_t> img{static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    img.insert(img.end(), px.begin(), px.end());
    return img;
}

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 31 * 16 /
// 32 = 15.5 gives 16, and 5 * 16 / 32 = 2.5 gives 2.
int Ref(int d, int level) {
    return static_cast<int>(std::nearbyint(d * level / 32.0));
}

TEST(BlendTables, EveryEntryRoundsHalfToEven) {
    for (int level = 0; level < kBlendLevels; ++level) {
        for (int i = 0; i < 256; ++i) {
            // Blue differences are stored at d + 127, green and red ones at d + 63. Entries for
            // differences a channel cannot have, such as 32 in blue, must be 0.
            int d = i - 127;
            int want = (d >= -31 && d <= 31) ? Ref(d, level) : 0;
            ASSERT_EQ(BlendTables.blue[level][i], want) << level << " " << d;
        }
        for (int i = 0; i < 128; ++i) {
            int d = i - 63;
            ASSERT_EQ(BlendTables.green[level][i], (d >= -63 && d <= 63) ? Ref(d, level) * 32 : 0);
            // Green and red entries are already shifted into their place in the pixel. A negative
            // red step wraps in 16 bits, -1 * 2048 being 0xF800, so both sides are compared as
            // uint16_t.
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
        // n >= 2 keeps 0 out, because 0 & -1 is 0 as well. ShiftTable[8] is 3; ShiftTable[6] is 0,
        // the same as for 1, so an entry of 0 does not tell a power of two from another number.
        bool power = n >= 2 && (n & (n - 1)) == 0;
        ASSERT_EQ(ShiftTable[n], power ? static_cast<int>(std::log2(n)) : 0) << n;
    }
}

TEST(BrightnessTables, WithinOneUnitOfTheProduct) {
    for (int level = 0; level < kBlendLevels; ++level)
        for (int v = 0; v < 64; ++v) {
            // level counts darkness: 0 keeps v and 32 takes it to 0. One unit of error is allowed,
            // so v 31 at level 16, exactly 15.5, may be stored as 15 or 16.
            double want = v * (32 - level) / 32.0;
            EXPECT_LE(std::abs(BrightnessTables.green[level][v] / 32 - want), 1.0);
            if (v < 32) {
                EXPECT_LE(std::abs(BrightnessTables.red[level][v] / 2048 - want), 1.0);
                // Blue stays at 1 or more, so a colour put together from these entries cannot
                // become 0, the value that keyed copies leave out, however dark it gets.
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
    // Flag 1 mirrors the columns and flag 2 flips the rows; together they turn the rows 1 2 and 3
    // 4 into 4 3 and 2 1.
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
    // Negative coordinates count as 0 and the width is not reduced for them, so both pixels of the
    // first source row land at the start of row 1, indexes 3 and 4.
    BlitRect16(-3, -1, 2, 1, 2, src, -5, 1, 3, dst.data(), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{0, 0, 0, 1, 2, 0, 0, 0, 0}));
    std::vector<uint16_t> untouched(9, 0);
    // Sizes are taken as 16 bits: 0x10000 becomes 0 and 0x8000 becomes -32768, so neither copies
    // anything. The value is a width in the first call and a height in the second.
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
        EXPECT_EQ(
            dst, flags ? (std::vector<uint16_t>{7, 9, 9, 8}) : (std::vector<uint16_t>{9, 7, 8, 9}));
    }
}

// The copies as their flags read, one pixel at a time.
void PlainBlit(bool keyed, int srcX, int srcY, int w, int h, int srcRow, const uint16_t* src,
               int dstX, int dstY, int dstRow, uint16_t* dst, int flags) {
    // Narrowed before the test, so a width of 40000 becomes -25536 and nothing is copied.
    w = static_cast<int16_t>(w);
    h = static_cast<int16_t>(h);
    if (w < 1 || h < 1) return;
    // Raised to 0 one by one, without shortening w or h to match.
    srcX = std::max(srcX, 0);
    srcY = std::max(srcY, 0);
    dstX = std::max(dstX, 0);
    dstY = std::max(dstY, 0);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // The flags change where a pixel is read, not where it is written. With srcX 0 and w 3
            // a mirrored row reads columns 2, 1, 0.
            const int sy = (flags & 2) ? srcY + h - 1 - row : srcY + row;
            const int sx = (flags & 1) ? srcX + w - 1 - col : srcX + col;
            const uint16_t p = src[static_cast<size_t>(sy) * srcRow + sx];
            if (!keyed || p != 0) dst[static_cast<size_t>(dstY + row) * dstRow + dstX + col] = p;
        }
}

TEST(BlitRectKeyed16, MatchesThePlainCopyOnEdgeCases) {
    struct Case {
        int w, h, srcRow, dstRow, srcX, srcY, dstX, dstY;
    };
    // Widths about the kernels' lane groups, odd and exact row lengths (a zero run then goes
    // across the row end), offsets at and past each side (negative counts as 0).
    const Case cases[] = {
        {1, 1, 1, 1, 0, 0, 0, 0},
        {2, 3, 2, 5, 0, 0, 3, 1},
        {7, 2, 9, 11, 1, 0, 2, 0},
        {8, 4, 8, 8, 0, 0, 0, 0},
        {9, 3, 13, 17, 2, 1, 5, 2},
        {15, 2, 15, 31, 0, 1, 16, 0},
        {16, 2, 16, 16, 0, 0, 0, 1},
        {17, 3, 19, 37, 1, 2, 19, 1},
        {31, 2, 33, 65, 2, 0, 33, 1},
        {33, 2, 33, 67, 0, 0, 1, 0},
        {64, 3, 71, 129, 5, 1, 64, 2},
        {100, 2, 101, 203, 1, 0, 101, 1},
        {9, 2, 11, 11, -3, -2, -1, -5},
        {5, 0, 5, 5, 0, 0, 0, 0},
        {0, 3, 5, 5, 0, 0, 0, 0},
        {40000, 1, 5, 5, 0, 0, 0, 0},  // negative as 16 bits: nothing
    };
    // The seed is fixed, so a failing case comes back with the same pixels. The upper half of the
    // state is returned, because the low bits of such a generator repeat quickly.
    unsigned state = 5;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (const Case& c : cases) {
        // One row more than the copy reads: h 3 from srcY 2 gives 6 rows.
        const int rows = std::max(c.h, 1) + std::max(c.srcY, 0) + 1;
        std::vector<uint16_t> src(static_cast<size_t>(c.srcRow) * rows);
        // About a third of the pixels are the key 0; the | 1 keeps the others from being 0 by
        // chance.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = next() % 3 == 0 ? 0 : static_cast<uint16_t>(next() | 1);
        // The key colour at the first and last pixel of the copied rectangle.
        const size_t first =
            static_cast<size_t>(std::max(c.srcY, 0)) * c.srcRow + std::max(c.srcX, 0);
        src[first] = 0;
        const int w16 = static_cast<int16_t>(c.w);
        // Left out where nothing is copied, since with h 0 or a width below 1 this index would not
        // be a pixel of the rectangle.
        if (w16 >= 1 && c.h >= 1)
            src[first + static_cast<size_t>(c.h - 1) * c.srcRow + static_cast<size_t>(w16 - 1)] = 0;
        // The keyed row copy of the base instruction set and the one chosen for this processor.
        for (sys::VideoKernels kernels : {sys::VideoKernels::Base, sys::VideoKernels::Chosen}) {
            sys::VideoSetKernels(kernels);
            for (int flags = 0; flags < 4; ++flags) {
                for (bool keyed : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << "w " << c.w << " h " << c.h << " rows " << c.srcRow << "/"
                                 << c.dstRow << " at " << c.srcX << "," << c.srcY << " to "
                                 << c.dstX << "," << c.dstY << " flags " << flags << " keyed "
                                 << keyed
                                 << (kernels == sys::VideoKernels::Base ? " base" : " chosen"));
                    const size_t dstSize = static_cast<size_t>(c.dstRow) *
                                           (std::max(c.h, 1) + std::max(c.dstY, 0) + 1);
                    std::vector<uint16_t> want(dstSize);
                    // Destination words start as distinct values other than 0, so a pixel that is
                    // misplaced, or cleared where the key should have kept it, shows in the
                    // comparison.
                    for (size_t i = 0; i < want.size(); ++i)
                        want[i] = static_cast<uint16_t>(0x8000 + i);
                    std::vector<uint16_t> got = want;
                    PlainBlit(keyed, c.srcX, c.srcY, c.w, c.h, c.srcRow, src.data(), c.dstX, c.dstY,
                              c.dstRow, want.data(), flags);
                    (keyed ? BlitRectKeyed16 : BlitRect16)(c.srcX, c.srcY, c.w, c.h, c.srcRow,
                                                           src.data(), c.dstX, c.dstY, c.dstRow,
                                                           got.data(), flags);
                    ASSERT_EQ(got, want);
                }
            }
        }
    }
    // The choice outlasts the test, so it is set back for the tests that run after this one.
    sys::VideoSetKernels(sys::VideoKernels::Chosen);
}

TEST(ClearRect16, ClearsTheRectangleOnly) {
    std::vector<uint16_t> px(9, 5);
    // x -1 counts as 0 and the width stays 2: columns 0 and 1 of rows 1 and 2 are cleared, column
    // 2 is kept.
    ClearRect16(-1, 1, 2, 2, 3, px.data());
    EXPECT_EQ(px, (std::vector<uint16_t>{5, 5, 5, 0, 0, 5, 0, 0, 5}));
    ClearRect16(0, 0, 0, 3, 3, px.data());
    EXPECT_EQ(px[0], 5);
}

TEST(BlendImage16, LevelsAndKeying) {
    // Half of white over black: red and blue, 31 * 16 / 32 = 15.5, round to the even 16, and
    // green, 63 * 16 / 32 = 31.5, rounds to 32. 16 << 11 | 32 << 5 | 16 is 0x8410.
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

// Here the destination pixel decides: 0 stays 0, while at level 32 the other two become the colour
// itself.
TEST(TintRect16, MovesNonZeroPixelsOnly) {
    std::vector<uint16_t> px{0, 0x0000, 0xFFFF, 0x001F};
    TintRect16(0xF800, 99, 2, 2, 2, px.data());  // level clamped to 32
    EXPECT_EQ(px, (std::vector<uint16_t>{0, 0, 0xF800, 0xF800}));
}

TEST(BlendPalettedImage, LevelsFromTheLowBitsOfEachEntry) {
    // An 8-bit picture has 16-bit width and height, low byte first, 256 two-byte entries from
    // offset 4, and one index byte per pixel from offset 516. The level is the low five bits of an
    // entry's first byte: 0x20 | 16 is 0x30, which gives 16.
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

// The blending kernels as they read pixel by pixel: the reference the row kernels must match.
void PlainTint(uint16_t colour, int level, int width, int height, int rowLength, uint16_t* px) {
    // The plain versions differ in the zero they skip: this one and the paletted blend skip a
    // destination of 0, the picture blend skips a source of 0.
    level = ClampLevel(level);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            uint16_t& d = px[row * rowLength + col];
            if (d != 0) d = BlendPixel565(d, colour, level);
        }
}

void PlainBlendImage(int level, const uint16_t* src, uint16_t* px) {
    level = ClampLevel(level);
    const size_t n = static_cast<size_t>(src[0]) * src[1];
    for (size_t i = 0; i < n; ++i)
        if (src[2 + i] != 0) px[i] = BlendPixel565(px[i], src[2 + i], level);
}

void PlainBlendPaletted(uint16_t colour, const uint8_t* image8, uint16_t* px) {
    const size_t n =
        static_cast<size_t>(image8[0] | (image8[1] << 8)) * (image8[2] | (image8[3] << 8));
    for (size_t i = 0; i < n; ++i) {
        const int level = image8[4 + image8[516 + i] * 2] & 0x1F;
        if (level != 0 && px[i] != 0) px[i] = BlendPixel565(px[i], colour, level);
    }
}

// Every pair of channel values of one channel in one pixel each: 64 x 64 green pairs, and red
// and blue pairs repeated over them, with a few zero pixels among them.
std::vector<uint16_t> ChannelPairs(bool towards) {
    std::vector<uint16_t> v;
    for (int i = 0; i < 64 * 64; ++i) {
        // towards picks the side of the pairs that is made. Pixel i goes from green i / 64 to
        // green i % 64 and red follows it, while blue goes the other way. At i = 200, a is 3 and b
        // is 8: green and red go from 3 to 8, blue from 8 to 3. In the second half the red of both
        // sides moves up by 1, wrapping at 32.
        const int a = i / 64, b = i % 64, five = towards ? b % 32 : a % 32;
        const int g = towards ? b : a;
        v.push_back(static_cast<uint16_t>((((five + i / 2048) % 32) << 11) | (g << 5) |
                                          (towards ? a % 32 : b % 32)));
    }
    // Both sides get their zeros at the same places, so the full-length blend begins and ends on a
    // skipped pixel and meets one in between.
    v[0] = v[17] = v[4095] = 0;
    return v;
}

// A w x h paletted picture whose entries' low five bits are their levels, whatever the bits
// above them hold, and whose pixels use every entry.
std::vector<uint8_t> PalettedTestPicture(int w, int h) {
    std::vector<uint8_t> image8(516 + static_cast<size_t>(w) * h, 0);
    // Just the low bytes of the size are written, so w and h must stay below 256.
    image8[0] = static_cast<uint8_t>(w);
    image8[2] = static_cast<uint8_t>(h);
    // 37 is odd, so the low five bits take all 32 levels as e runs, with varying bits above them:
    // e 1 gives 0x25, which is level 5.
    for (int e = 0; e < 256; ++e) image8[4 + 2 * e] = static_cast<uint8_t>(e * 37);
    for (size_t i = 516; i < image8.size(); ++i) image8[i] = static_cast<uint8_t>(i * 11 + i / 7);
    return image8;
}

TEST(BlendKernels, MatchThePlainBlendOnEveryChannelPairLevelAndLength) {
    const std::vector<uint16_t> from = ChannelPairs(false), towards = ChannelPairs(true);
    const int n = static_cast<int>(from.size());
    for (int level : {-1, 0, 1, 7, 8, 15, 16, 17, 31, 32, 33}) {
        SCOPED_TRACE(level);
        // BlendImage16 over every pair, and a few lengths and offsets for the ends.
        for (int length : {n, 1, 2, 7, 8, 9, 15, 16, 17, 33}) {
            SCOPED_TRACE(length);
            for (int start : {0, 1, 7}) {
                // The full length fits at start 0 alone. The check also keeps n - length - start,
                // used below as an offset, from being negative.
                if (start + length > n) continue;
                std::vector<uint16_t> src = Image(length, 1, {});
                src.insert(src.end(), towards.begin() + start, towards.begin() + start + length);
                // The destination starts 0 to 4 pixels into from, so that short lengths meet other
                // pairs. The full length gets 0, which lines pixel i up with its partner. got runs
                // on to the end of from, and the pixels after the picture must come through
                // unchanged.
                std::vector<uint16_t> got(from.begin() + (n - length - start) % 5, from.end());
                std::vector<uint16_t> want = got;
                BlendImage16(level, src.data(), got.data());
                PlainBlendImage(level, src.data(), want.data());
                ASSERT_EQ(got, want) << start;
            }
        }
        // TintRect16 towards one colour at a time, over rows of an odd stride.
        for (uint16_t colour : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x8410}, uint16_t{0x07E0},
                                uint16_t{0xF81F}, uint16_t{0x1234}}) {
            std::vector<uint16_t> got = from, want = from;
            // 60 rows of 67 pixels use 4020 of the 4096. The 6 pixels between one row of 61 and
            // the next must stay as they were.
            TintRect16(colour, level, 61, 60, 67, got.data());
            PlainTint(colour, level, 61, 60, 67, want.data());
            ASSERT_EQ(got, want) << colour;
        }
    }
}

TEST(BlendKernels, PalettedBlendMatchesThePlainBlendForEveryLevelAndSize) {
    const std::vector<uint16_t> from = ChannelPairs(false);
    // The base instruction set's kernel and the one chosen for this processor (eight and sixteen
    // lanes a step on AVX2).
    for (sys::VideoKernels kernels : {sys::VideoKernels::Base, sys::VideoKernels::Chosen}) {
        sys::VideoSetKernels(kernels);
        SCOPED_TRACE(kernels == sys::VideoKernels::Base ? "base" : "chosen");
        for (uint16_t colour :
             {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x8410}, uint16_t{0xF81F}}) {
            for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 64}) {
                // The widest picture takes 64 * 40 = 2560 of the 4096 pixels in from.
                const int h = static_cast<int>(from.size()) / w > 40 ? 40 : 1;
                SCOPED_TRACE(w);
                const std::vector<uint8_t> image8 = PalettedTestPicture(w, h);
                std::vector<uint16_t> got(from.begin(), from.begin() + w * h), want = got;
                BlendPalettedImage(colour, image8.data(), got.data());
                PlainBlendPaletted(colour, image8.data(), want.data());
                ASSERT_EQ(got, want) << colour;
            }
        }
    }
    sys::VideoSetKernels(sys::VideoKernels::Chosen);
}

TEST(BlendKernels, PalettedRectBlendsItsRectangleInPlaceAndNothingAroundIt) {
    const std::vector<uint16_t> from = ChannelPairs(false);
    constexpr int kRowLength = 70;
    struct Rect {
        int col, row, width, height;
    };
    for (sys::VideoKernels kernels : {sys::VideoKernels::Base, sys::VideoKernels::Chosen}) {
        sys::VideoSetKernels(kernels);
        SCOPED_TRACE(kernels == sys::VideoKernels::Base ? "base" : "chosen");
        for (const int w : {37, 64}) {
            const int h = 9;
            const std::vector<uint8_t> image8 = PalettedTestPicture(w, h);
            // Whole, inset, one pixel, at the right end, lengths about a vector's, empty.
            const Rect rects[] = {{0, 0, w, h},       {1, 1, w - 2, h - 2}, {0, 0, 1, 1},
                                  {w - 17, 2, 17, 3}, {5, 0, 16, h},        {3, 4, 9, 1},
                                  {w - 24, 8, 24, 1}, {2, 2, 0, 3},         {2, 2, 3, 0}};
            for (const Rect& r : rects) {
                SCOPED_TRACE(testing::Message() << w << ": " << r.col << "," << r.row << " "
                                                << r.width << " x " << r.height);
                // The rectangle's first pixel a few rows and columns into the buffer.
                const size_t origin = 3 * kRowLength + 2;
                // 16 rows of 70 leave pixels on all four sides of the largest rectangle, 64 x 9,
                // so a stray write next to it is compared too.
                std::vector<uint16_t> got(from.begin(), from.begin() + 16 * kRowLength);
                std::vector<uint16_t> want = got;
                for (int y = 0; y < r.height; ++y)
                    for (int x = 0; x < r.width; ++x) {
                        // The picture is walked by its own width and the buffer by kRowLength.
                        // With w 37, the rectangle at column 20 and row 2 starts at picture pixel
                        // 2 * 37 + 20 = 94.
                        const int level =
                            image8[4 + image8[516 + (r.row + y) * w + r.col + x] * 2] & 0x1F;
                        uint16_t& d = want[origin + static_cast<size_t>(y) * kRowLength + x];
                        if (level != 0 && d != 0) d = BlendPixel565(d, 0x8410, level);
                    }
                BlendPalettedRect(0x8410, image8.data(), r.col, r.row, r.width, r.height,
                                  got.data() + origin, kRowLength);
                ASSERT_EQ(got, want);
            }
        }
    }
    sys::VideoSetKernels(sys::VideoKernels::Chosen);
}

TEST(FadeStepTowards, BlackToWhiteStepCounts) {
    std::vector<uint16_t> target = Image(2, 1, {0xFFFF, 0x1234});
    std::vector<uint16_t> image = Image(2, 1, {0x0000, 0x1234});
    // A step moves red and blue by 1 and green by 2. After 31 steps from black red and blue have
    // arrived at 31 and green is at 62; one more step adds the last 1 to green and must not push
    // any channel past its target.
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
    // DrawImage16 takes its target from the Video fields, so they are pointed at a small buffer
    // and put back at the end. A null pixel pointer stands for a target that is not locked.
    uint16_t* savedPixels = Video.RenderTargetPixels;
    int savedPitch = Video.RenderTargetPitch, saved555 = Video.Is555Display;
    Video.RenderTargetPixels = nullptr;
    DrawImage16(0, 0, img.data());  // unlocked: nothing, no crash
    Video.RenderTargetPixels = target.data();
    // The pitch counts pixels, not bytes: (1, 1) is index 5.
    Video.RenderTargetPitch = 4;
    Video.Is555Display = 1;
    DrawImage16(1, 1, img.data());
    // A picture that starts left of the target is left out, not clipped: its second column would
    // fall on target[0], which must stay 0.
    DrawImage16(-1, 0, img.data());
    // In 5-5-5 green loses its lowest bit, so 0xFFFF becomes 0x7FFF; 0xF81F has no green and
    // becomes 31 << 10 | 31 = 0x7C1F.
    EXPECT_EQ(target[5], 0x7FFF);
    EXPECT_EQ(target[6], 0x7C1F);
    EXPECT_EQ(target[0], 0);
    Video.Is555Display = 0;
    DrawImage16(0, 2, img.data());
    EXPECT_EQ(target[8], 0xFFFF);
    Video.RenderTargetPixels = savedPixels;
    Video.RenderTargetPitch = savedPitch;
    Video.Is555Display = saved555;
}

TEST(ScaleImage16, HalvesByAveragingNonZeroPixels) {
    // The third and fourth arguments are the source step, fraction first and then whole pixels, so
    // 0, 2 makes boxes of 2 x 2. Zeros are not counted, which leaves the left box a single red.
    // The right box holds red 1, 2, 1, 2, and 1.5 rounds to 2. A mean of the whole words would be
    // 0x0C00, with a green bit set.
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
    // The step counts in 65535ths of a source pixel. Doubling the width gives 32767, which splits
    // into 0 whole pixels and a fraction of 32767; with 0 whole pixels the same source pixel has
    // to be read again.
    int step = static_cast<int>(65535.0 / 2.0);
    ScaleImage16(4, 2, step % 65535, step / 65535, src.data(), out.data());
    for (uint16_t p : out) EXPECT_NE(p, 0);
    EXPECT_EQ(out[0], 0x1111);
    EXPECT_EQ(out[3], 0x2222);
    std::vector<uint16_t> rev(2, 0);
    // A whole step of -1 reads the row from its right end, which mirrors it.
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
    // A box without a visible pixel gives 0 and not the background; the background is mixed in
    // where the box holds something to show.
    std::vector<uint16_t> empty = Image(2, 2, {0, 0, 0, 0});
    ShrinkImage16(50, 1, empty.data(), background.data(), out.data());
    EXPECT_EQ(out[2], 0);
    std::vector<uint16_t> keep = Image(7, 7, {0});
    // 0% leaves no output size, so out keeps even its old size words.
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
    // Starts as the background because the test hands the shrinker a copy of it. Words the
    // shrinker leaves alone then compare equal, and for an empty output that is the whole buffer.
    std::vector<uint16_t> out = background;
    if (outW <= 0 || outH <= 0) return out;
    const unsigned step = static_cast<unsigned>(65535 / f);
    // Turns a step in 65535ths into 16.16 fixed point. At 50% step is 131070, twice 65535, which
    // becomes 2 * 65536, exactly two pixels.
    const uint32_t step16 = step / 65535 * 65536u + step % 65535;
    // Gives the next box along one side as start and count. The fraction is carried over in acc,
    // so boxes differ in length when the step is not whole. Above 100% n can be 0: the box still
    // gets one pixel and next stays, so that pixel is used again. At 150%, 2 source pixels give
    // three boxes that start at 0, 0 and 1.
    auto walk = [step16](uint32_t& acc, int& next, int limit, int& start, int& count) {
        acc += step16;
        const int n = static_cast<int>(acc >> 16);
        acc &= 0xFFFF;
        start = next;
        count = n == 0 ? 1 : n;
        next += n;
        // A box is cut at the picture's end, and one that starts at or past the end is empty.
        if (start >= limit)
            count = 0;
        else if (start + count > limit)
            count = limit - start;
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
            // Background pixels are taken as packed rows of outW, by output position; the
            // background's own size words are not used.
            const uint16_t under = background[2 + static_cast<size_t>(oy * outW + ox)];
            uint32_t r = 0, g = 0, b = 0, n = 0;
            bool any = false;
            for (int y = row0; y < row0 + rows; ++y)
                for (int x = col0; x < col0 + cols; ++x) {
                    uint16_t p =
                        src[2 + static_cast<size_t>(y * srcW + (mirror ? srcW - 1 - x : x))];
                    any = any || p != 0;
                    if (p == 0) p = under;
                    r += p >> 11;
                    g += (p >> 5) & 0x3F;
                    b += p & 0x1F;
                    ++n;
                }
            // Rounds halves up: a sum of 6 over 4 pixels gives 16 / 8 = 2. It divides by n, so it
            // is called only when any is set, which means that the box held at least one pixel.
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
    // Narrow, odd and power-of-two sizes, a star frame, one wider than the column sums, and
    // one whose boxes at 1% hold 10000 pixels (the largest sums a mean divides).
    const Case sizes[] = {{1, 1}, {2, 2},   {7, 3},    {8, 8},    {9, 5},
                          {3, 9}, {64, 64}, {1100, 3}, {300, 210}};
    unsigned state = 11;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (const Case& c : sizes) {
        std::vector<uint16_t> src = Image(c.w, c.h, {});
        for (int i = 0; i < c.w * c.h; ++i)
            // A third transparent; the rest any colour, white and the top of each channel too.
            src.push_back(next() % 3 == 0
                              ? 0
                              : (next() % 5 == 0 ? 0xFFFF : static_cast<uint16_t>(next() * 7919u)));
        for (int percent : {1, 7, 13, 33, 50, 67, 99, 100, 150}) {
            for (int mirror : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << c.w << " x " << c.h << " at " << percent << "% mirror " << mirror);
                // Room for the output at 150%, the largest percentage used: 1100 x 3 becomes 1650
                // x 4.
                const size_t outPixels =
                    static_cast<size_t>(c.w * 3 / 2 + 1) * static_cast<size_t>(c.h * 3 / 2 + 1);
                std::vector<uint16_t> background = Image(0, 0, {});
                for (size_t i = 0; i < outPixels; ++i)
                    background.push_back(static_cast<uint16_t>(next() * 31u));
                std::vector<uint16_t> got = background;
                ShrinkImage16(percent, mirror, src.data(), background.data(), got.data());
                ASSERT_EQ(got, PlainShrink(percent, mirror, src, background));
            }
        }
    }
}

// A shrink replayed from its boxes gives the shrinker's own pixels: pictures with transparent
// holes and bright colours, every percentage, odd sizes, over fresh backgrounds.
TEST(ShrinkFromBoxes, GivesTheShrinkersPixelsAtEveryPercentage) {
    struct Case {
        int w, h;
    };
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    // Enough for the largest case at 100%, 70 x 71 = 4970 boxes.
    std::vector<ShrinkBox> boxes(5000);
    for (const Case c : {Case{64, 64}, Case{17, 9}, Case{1, 70}, Case{70, 71}, Case{3, 1}}) {
        std::vector<uint16_t> pixels(static_cast<size_t>(c.w) * c.h);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint16_t r = next();
            pixels[i] = r % 4 == 0 ? 0 : (r % 4 == 1 ? 0xFFFF : next());
        }
        const std::vector<uint16_t> src = Image(c.w, c.h, pixels);
        for (int percent = 0; percent <= 100; ++percent) {
            const int ow = static_cast<int>(percent / 100.0 * c.w),
                      oh = static_cast<int>(percent / 100.0 * c.h);
            EXPECT_EQ(RecordShrinkBoxes(percent, src.data(), boxes.data(),
                                        static_cast<int>(boxes.size())),
                      ow > 0 && oh > 0 ? ow * oh : 0);
            std::vector<uint16_t> bg(static_cast<size_t>(std::max(ow * oh, 1)));
            // The background is drawn after the boxes were recorded, so the replay has to mix it
            // in itself.
            for (uint16_t& p : bg) p = next();
            const std::vector<uint16_t> background = Image(std::max(ow, 1), std::max(oh, 1), bg);
            // Both buffers start alike, so a word that just one of the two calls writes shows up,
            // the size words included.
            std::vector<uint16_t> want(static_cast<size_t>(ow) * oh + 2, 0x5555), got = want;
            ShrinkImage16(percent, 0, src.data(), background.data(), want.data());
            ShrinkFromBoxes(percent, c.w, c.h, boxes.data(), background.data(), got.data());
            ASSERT_EQ(got, want) << c.w << "x" << c.h << " at " << percent;
        }
    }
    // More boxes than there is room for: nothing is written.
    const std::vector<uint16_t> src = Image(10, 10, std::vector<uint16_t>(100, 0x1234));
    boxes[0] = ShrinkBox{};
    // 10 x 10 at 50% makes 25 boxes, so room for 24 gives -1 and boxes[0] stays as it was reset.
    // With room for 25 the first total is 4, the pixels of a 2 x 2 box.
    EXPECT_EQ(RecordShrinkBoxes(50, src.data(), boxes.data(), 24), -1);
    EXPECT_EQ(boxes[0].total, 0);
    EXPECT_EQ(RecordShrinkBoxes(50, src.data(), boxes.data(), 25), 25);
    EXPECT_EQ(boxes[0].total, 4);
}

TEST(OutlineMask16, MarksZeroNeighboursInsideTheRectangleOnly) {
    // A 3 x 3 rectangle inside a 5-wide buffer, a pixel on its last row and column.
    const int rl = 5;
    std::vector<uint16_t> src(rl * 4, 0), dst(rl * 4, 0);
    // Of this pixel's neighbours (1, 1), (2, 1) and (1, 2) lie in the rectangle. Column 3 and row
    // 3 are part of the buffer but not of the rectangle, so they must stay 0.
    src[2 * rl + 2] = 1;
    OutlineMask16(9, 3, 3, rl, src.data(), dst.data());
    std::vector<uint16_t> want(rl * 4, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            if (!(y == 2 && x == 2)) want[y * rl + x] = 9;
    EXPECT_EQ(dst, want);
    std::vector<uint16_t> small(rl * 4, 0);
    // With a width of 2 the pixel itself is outside, so it marks nothing, even though column 1
    // next to it is inside.
    OutlineMask16(9, 2, 3, rl, src.data(), small.data());
    EXPECT_EQ(small, std::vector<uint16_t>(rl * 4, 0));
}

}  // namespace
