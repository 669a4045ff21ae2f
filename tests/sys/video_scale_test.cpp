// The surface path's kernel against a plain reference: every destination pixel is the widened
// source pixel at the centre of its cell, for whole, fractional and shrinking factors, with
// pitches wider than the rows and the destination's outside left alone.
#include "sys/video_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

uint32_t ReferenceWiden(uint16_t p) {
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    const uint32_t r8 = r * 255 / 31, g8 = g * 255 / 63, b8 = b * 255 / 31;
    return 0xFF000000u | r8 << 16 | g8 << 8 | b8;
}

TEST(VideoScaleTest, WideningKeepsEndsAndIsWithinOneStepOfExact) {
    // Bit repetition is exact at both ends and never more than one step from v * 255 / max.
    EXPECT_EQ(sys::WidenRgb565(0x0000), 0xFF000000u);
    EXPECT_EQ(sys::WidenRgb565(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(sys::WidenRgb565(0xF800), 0xFFFF0000u);
    EXPECT_EQ(sys::WidenRgb565(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(sys::WidenRgb565(0x001F), 0xFF0000FFu);
    for (uint32_t p = 0; p < 0x10000; ++p) {
        const uint32_t got = sys::WidenRgb565(static_cast<uint16_t>(p));
        const uint32_t want = ReferenceWiden(static_cast<uint16_t>(p));
        ASSERT_EQ(got >> 24, 0xFFu);
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((want >> shift) & 0xFF);
            ASSERT_LE(a - b, 1) << std::hex << p;
            ASSERT_GE(a - b, -1) << std::hex << p;
        }
    }
}

TEST(VideoScaleTest, EveryPixelIsTheNearestSourcePixelForATableOfSizes) {
    struct Case {
        int sw, sh, dw, dh;
    };
    const Case cases[] = {
        {640, 480, 640, 480},                   // 1:1
        {640, 480, 1280, 960},                  // whole factor 2
        {320, 240, 960, 720},                   // whole factor 3
        {640, 480, 1024, 768},                  // 1.6
        {800, 600, 1024, 768},                  // 1.28
        {640, 480, 1440, 1080},                 // 2.25
        {800, 600, 1440, 1080},                 // 1.8
        {640, 480, 300, 225},                   // smaller than the view
        {800, 600, 1600, 601},                  // whole across, barely more down
        {7, 5, 23, 11},                         // odd sizes
        {1, 1, 5, 3},           {3, 2, 17, 9},  // more repeats than a run store takes
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const int srcPitch = c.sw + 13, dstPitch = c.dw + 5;
        std::vector<uint16_t> src(static_cast<size_t>(srcPitch) * c.sh);
        for (uint16_t& p : src) p = static_cast<uint16_t>(rng());
        constexpr uint32_t kUntouched = 0x12345678;
        std::vector<uint32_t> dst(static_cast<size_t>(dstPitch) * c.dh, kUntouched);
        sys::ScaleLayout layout;
        sys::MakeScaleLayout(c.sw, c.sh, c.dw, c.dh, &layout);
        EXPECT_EQ(layout.repeatX, c.dw % c.sw == 0 ? c.dw / c.sw : 0);
        sys::ScaleRgb565ToXrgb8888(&layout, src.data(), srcPitch, dst.data(), dstPitch);
        int wrong = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < dstPitch; ++x) {
                const uint32_t got = dst[static_cast<size_t>(y) * dstPitch + x];
                if (x >= c.dw) {
                    wrong += got != kUntouched;
                    continue;
                }
                // The centre of the destination cell, in source pixels, rounded down.
                const int sx = static_cast<int>((x + 0.5) * c.sw / c.dw);
                const int sy = static_cast<int>((y + 0.5) * c.sh / c.dh);
                const uint16_t p = src[static_cast<size_t>(sy) * srcPitch + sx];
                if (got != sys::WidenRgb565(p) && ++wrong < 5)
                    ADD_FAILURE() << "at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VideoScaleTest, EveryPixelValueWidensAsOnePixelDoesOnEachRowPath) {
    // Rows are widened sixteen pixels a step: each of the 65536 values, at 1:1, at a whole factor
    // and at a fraction, against the single-pixel widening.
    std::vector<uint16_t> src(256 * 256);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(i);
    for (int factor : {1, 2}) {
        for (int dw : {256 * factor, 256 * factor + 3}) {
            SCOPED_TRACE(testing::Message() << "width " << dw);
            const int dh = 256 * factor;
            std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh);
            sys::ScaleLayout layout;
            sys::MakeScaleLayout(256, 256, dw, dh, &layout);
            sys::ScaleRgb565ToXrgb8888(&layout, src.data(), 256, dst.data(), dw);
            int wrong = 0;
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    const uint16_t p = src[static_cast<size_t>(layout.rows[y]) * 256 +
                                           static_cast<size_t>(layout.columns[x])];
                    wrong += dst[static_cast<size_t>(y) * dw + x] != sys::WidenRgb565(p);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(VideoScaleTest, AnEmptySizeDrawsNothing) {
    sys::ScaleLayout layout;
    sys::MakeScaleLayout(640, 480, 0, 0, &layout);
    std::vector<uint16_t> src(640 * 480, 0xFFFF);
    uint32_t dst = 7;
    sys::ScaleRgb565ToXrgb8888(&layout, src.data(), 640, &dst, 1);
    EXPECT_EQ(dst, 7u);
}

}  // namespace
