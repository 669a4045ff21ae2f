// The video layer on its null back end: memory surfaces, fills, blits, text, the output
// rectangle and the emulated vertical blank.
#include "sys/video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "sys/video_manual.h"
#include "video_fixture.h"

namespace {

using video_fixture::Make;
using video_fixture::SurfacePtr;

// Returns the pixel memory after the lock is given back, so callers read and write through it
// while the surface is unlocked. That holds only because a surface's memory stays in place, which
// PitchIsTheWidthAndTheMemoryNeverMoves checks. The pitch is dropped: callers step from row to row
// by the width in pixels. The surface must not be locked already, or the lock here answers busy
// and the expectation fails.
uint16_t* Pixels(sys::VideoSurface* s) {
    uint16_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(sys::LockVideoSurface(s, &p, &pitch), 0);
    EXPECT_EQ(sys::UnlockVideoSurface(s), 0);
    return p;
}

// The injected faults and the blank's period are set through free functions that take no handle,
// so they belong to the whole process and would outlast a test. Resetting on both sides keeps one
// test's settings from reaching the next. TearDown runs after the test body, so surfaces held in
// local SurfacePtrs are already released by then.
class VideoLayerTest : public ::testing::Test {
protected:
    void SetUp() override { sys::NullVideoReset(); }
    void TearDown() override { sys::NullVideoReset(); }
};

// Both sides may run from 1 to 4096: each limit is tried at the last accepted value and the first
// refused one, one axis at a time.
TEST_F(VideoLayerTest, SurfaceSizesOutsideTheLimitsAreRefused) {
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true},     {4096, 1, true},  {1, 4096, true},
                 {0, 5, false},    {5, 0, false},    {-3, 5, false},
                 {4097, 1, false}, {1, 4097, false}, {INT32_MIN, 1, false}};
    for (const Case& c : cases) {
        // Starts nonzero so that an accepted size passes only if the call really writes 0.
        int result = 1;
        SurfacePtr s(sys::CreateVideoSurface(c.w, c.h, true, &result));
        EXPECT_EQ(s != nullptr, c.ok) << c.w << " x " << c.h;
        EXPECT_EQ(result == 0, c.ok) << c.w << " x " << c.h;
    }
}

TEST_F(VideoLayerTest, PitchIsTheWidthAndTheMemoryNeverMoves) {
    SurfacePtr s = Make(1024, 8);
    uint16_t* first = nullptr;
    int pitch = 0;
    ASSERT_EQ(sys::LockVideoSurface(s.get(), &first, &pitch), 0);
    // The pitch counts bytes: 1024 pixels of two bytes each make 2048. Indexing through a uint16_t
    // pointer therefore steps by 1024, not by the pitch.
    EXPECT_EQ(pitch, 2048);
    uint16_t* again = nullptr;
    // A second lock is refused while the first is held, so locks do not nest and one unlock is
    // enough.
    EXPECT_EQ(sys::LockVideoSurface(s.get(), &again, &pitch), sys::kVideoErrBusy);
    ASSERT_EQ(sys::UnlockVideoSurface(s.get()), 0);
    EXPECT_EQ(sys::UnlockVideoSurface(s.get()), sys::kVideoErrGeneric);  // not locked
    EXPECT_EQ(sys::FillVideoSurface(s.get(), nullptr, 7), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sys::LockVideoSurface(s.get(), &again, &pitch), 0);
        EXPECT_EQ(again, first);
        // 1023 + 7 * 1024 = 8191 is the last of the 8192 pixels, so the fill is seen to have
        // reached the far corner.
        EXPECT_EQ(again[1023 + 7 * 1024], 7);
        ASSERT_EQ(sys::UnlockVideoSurface(s.get()), 0);
    }
}

TEST_F(VideoLayerTest, FillsTheWholeSurfaceOrARectangleInsideIt) {
    SurfacePtr s = Make(4, 3);
    ASSERT_EQ(sys::FillVideoSurface(s.get(), nullptr, 1), 0);
    // Right and bottom are exclusive: columns 1 and 2 of rows 1 and 2 are cleared, which are
    // indices 5, 6, 9 and 10 of the 4-wide surface.
    const sys::VideoRect r{1, 1, 3, 3};
    ASSERT_EQ(sys::FillVideoSurface(s.get(), &r, 0), 0);
    const uint16_t* p = Pixels(s.get());
    const std::vector<uint16_t> got(p, p + 12);
    EXPECT_EQ(got, (std::vector<uint16_t>{1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1}));

    // In order: past the left edge, past the right edge, past the bottom, zero width, and left
    // beyond right. A bad rectangle is refused whole instead of being clipped, so no pixel may
    // hold the 9 afterwards.
    const sys::VideoRect bad[] = {
        {-1, 0, 2, 2}, {0, 0, 5, 1}, {0, 0, 1, 4}, {2, 0, 2, 1}, {3, 0, 1, 1}};
    for (const sys::VideoRect& b : bad) {
        EXPECT_EQ(sys::FillVideoSurface(s.get(), &b, 9), sys::kVideoErrBadRect);
    }
    for (int i = 0; i < 12; ++i) EXPECT_NE(p[i], 9);
}

TEST_F(VideoLayerTest, KeyedBlitSkipsZeroAndOpaqueCopiesAll) {
    SurfacePtr src = Make(3, 1);
    SurfacePtr dst = Make(4, 2);
    uint16_t* s = Pixels(src.get());
    s[0] = 5;
    s[1] = 0;
    s[2] = 6;
    uint16_t* d = Pixels(dst.get());
    ASSERT_EQ(sys::FillVideoSurface(dst.get(), nullptr, 9), 0);
    // The same source 5, 0, 6 goes to x = 1 in both rows. Keyed, its 0 leaves the background and
    // row 0 reads 9, 5, 9, 6; opaque, the 0 is copied and row 1 reads 9, 5, 0, 6.
    ASSERT_EQ(sys::BlitVideoSurface(dst.get(), 1, 0, src.get(), {0, 0, 3, 1}, true), 0);
    ASSERT_EQ(sys::BlitVideoSurface(dst.get(), 1, 1, src.get(), {0, 0, 3, 1}, false), 0);
    EXPECT_EQ(std::vector<uint16_t>(d, d + 8), (std::vector<uint16_t>{9, 5, 9, 6, 9, 5, 0, 6}));
}

// Repeated keyed blits of an unchanged surface take a cached path: they must match the pixel
// rule for every sub-rectangle, and every kind of change to the source must show at once.
TEST_F(VideoLayerTest, RepeatedKeyedBlitsMatchThePixelRuleAndSeeEveryChange) {
    // The surfaces are made inside the lambda, so each kernel set starts with fresh ones and
    // nothing cached under the other set. A failed ASSERT returns only from the lambda it stands
    // in, so the remaining steps and the other kernel set still run.
    video_fixture::OnEveryKernelSet([&] {
        constexpr int kW = 40, kH = 6;
        for (bool fragmented : {false, true}) {
            SCOPED_TRACE(fragmented ? "fragmented" : "long runs");
            SurfacePtr src = Make(kW, kH);
            SurfacePtr dst = Make(64, 16);
            uint16_t* s = nullptr;
            int pitch = 0;
            ASSERT_EQ(sys::LockVideoSurface(src.get(), &s, &pitch), 0);
            for (int x = 0; x < kW; ++x) {
                s[0 * kW + x] = 0;                                           // clear
                s[1 * kW + x] = static_cast<uint16_t>(x + 1);                // opaque
                s[2 * kW + x] = (x < 3 || x >= 37) ? 7 : 0;                  // runs at both edges
                s[3 * kW + x] = (x >= 10 && x < 30) ? 8 : 0;                 // one run inside
                // Fragmented gives twenty runs of one pixel at the odd columns; otherwise there is
                // a single run from 20 to 39.
                s[4 * kW + x] = (fragmented ? x % 2 : x >= 20) ? 9 : 0;      // many runs or one
                // The value is the column itself, so column 0 is clear as well: the runs are 1-4,
                // 10-14, 20-24 and 30-34.
                s[5 * kW + x] = (x / 5) % 2 ? 0 : static_cast<uint16_t>(x);  // short runs
            }
            ASSERT_EQ(sys::UnlockVideoSurface(src.get()), 0);
            const uint16_t* d = Pixels(dst.get());
            // Compares the whole destination, margins included, with the rule worked out pixel by
            // pixel. The expectation reads the source's present contents through s, so it follows
            // each later change without a table of its own.
            auto check = [&](const char* what) {
                const sys::VideoRect rects[] = {{0, 0, kW, kH}, {1, 0, 39, 6},  {2, 2, 4, 3},
                                                {11, 3, 29, 6}, {36, 1, 40, 5}, {0, 4, 1, 5}};
                // The rectangles cut runs on purpose: {11, 3, 29, 6} takes off both ends of row
                // 3's run from 10 to 29. Three passes repeat each blit with the source unchanged,
                // so that the cached path is reached as well as the first blit.
                for (const sys::VideoRect& r : rects)
                    for (int pass = 0; pass < 3; ++pass) {
                        ASSERT_EQ(sys::FillVideoSurface(dst.get(), nullptr, 0xAAAA), 0);
                        ASSERT_EQ(sys::BlitVideoSurface(dst.get(), 5, 3, src.get(), r, true), 0);
                        for (int y = 0; y < 16; ++y)
                            for (int x = 0; x < 64; ++x) {
                                // Maps a destination pixel back to the source, the blit's corner
                                // being at 5, 3. With r.left = 11, x = 5 gives column 11 and x =
                                // 22 gives 28, the last one inside; x = 23 gives 29 and must keep
                                // the background.
                                const int sx = x - 5 + r.left, sy = y - 3 + r.top;
                                uint16_t want = 0xAAAA;
                                if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom &&
                                    s[sy * kW + sx] != 0)
                                    want = s[sy * kW + sx];
                                ASSERT_EQ(d[y * 64 + x], want)
                                    << what << " pass " << pass << " at " << x << "," << y;
                            }
                    }
            };
            check("painted");
            // The pointer from the first lock is still good, so none is asked for. The lock and
            // unlock around the writes are the kind of change under test here: the next keyed blit
            // must not use runs found before them.
            ASSERT_EQ(sys::LockVideoSurface(src.get(), nullptr, nullptr), 0);
            // One write adds a run of a single pixel at the left edge of row 3; the next splits
            // row 1's full run into 0-19 and 21-39.
            s[3 * kW + 0] = 4;
            s[1 * kW + 20] = 0;
            ASSERT_EQ(sys::UnlockVideoSurface(src.get()), 0);
            check("locked and written");
            // Covers rows 2 and 3 completely, turning their separate runs into full ones.
            const sys::VideoRect band{0, 2, kW, 4};
            ASSERT_EQ(sys::FillVideoSurface(src.get(), &band, 3), 0);
            check("filled");
            // Row 0 was clear until now, so its first four pixels become a run where there was
            // none.
            SurfacePtr patch = Make(4, 1);
            ASSERT_EQ(sys::FillVideoSurface(patch.get(), nullptr, 6), 0);
            ASSERT_EQ(sys::BlitVideoSurface(src.get(), 0, 0, patch.get(), {0, 0, 4, 1}, false), 0);
            check("blitted into");
            sys::DrawVideoText(src.get(), 0, 0, "#", 0x1234);
            check("text drawn");
        }
    });
}

// The cached keyed blit copies each opaque run in steps of its own size: every length, from one
// pixel to runs longer than the step sizes, starting anywhere and cut by the rectangle anywhere.
TEST_F(VideoLayerTest, KeyedRunsOfEveryLengthCopyExactlyTheirPixels) {
    video_fixture::OnEveryKernelSet([&] {
        constexpr int kW = 700, kLengths = 300;
        // Row n holds runs of length n + 1 with gaps of 1 + n % 3, from column n % 5 on; the last
        // rows hold one long run each.
        const int longRuns[] = {511, 512, 513, 699};
        const int rows = kLengths + static_cast<int>(std::size(longRuns));
        SurfacePtr src = Make(kW, rows);
        SurfacePtr dst = Make(kW + 20, rows + 4);
        // The gaps are not written below. They are clear because a new surface reads as zero,
        // which BlitsOutsideEitherSurfaceWriteNothing relies on too.
        uint16_t* s = Pixels(src.get());
        ASSERT_EQ(sys::LockVideoSurface(src.get(), nullptr, nullptr), 0);
        for (int y = 0; y < rows; ++y) {
            // Row 7, for example, has length 8, gap 2 and start 2: columns 2-9 are opaque, 10 and
            // 11 clear, and the next run begins at 12. The last row starts at 303 % 5 = 3, so the
            // right edge cuts its run of 699 to 697 pixels.
            const int length = y < kLengths ? y + 1 : longRuns[y - kLengths];
            const int gap = 1 + y % 3;
            // k counts from the row's first run, not from column 0, so the pattern shifts with the
            // start. The values go from 1 to at most 1 + 699 + 7 * 303 = 2821: never the clear 0,
            // and never the background 0xAAAA.
            for (int x = y % 5, k = 0; x < kW; ++x, ++k)
                if (k % (length + gap) < length)
                    s[y * kW + x] = static_cast<uint16_t>(1 + x + 7 * y);
        }
        ASSERT_EQ(sys::UnlockVideoSurface(src.get()), 0);
        const uint16_t* d = Pixels(dst.get());
        // The whole surface, then a few columns off each side, then a window of 261 columns that
        // cuts runs at both of its edges.
        const sys::VideoRect rects[] = {
            {0, 0, kW, rows}, {3, 0, kW - 5, rows}, {129, 7, 390, rows - 1}};
        for (const sys::VideoRect& r : rects) {
            SCOPED_TRACE(r.left);
            for (int pass = 0; pass < 3; ++pass) {
                ASSERT_EQ(sys::FillVideoSurface(dst.get(), nullptr, 0xAAAA), 0);
                ASSERT_EQ(sys::BlitVideoSurface(dst.get(), 9, 2, src.get(), r, true), 0);
                for (int y = 0; y < rows + 4; ++y)
                    for (int x = 0; x < kW + 20; ++x) {
                        // The blit's corner is at 9, 2 in a destination 20 wider and 4 taller than
                        // the source, so there is a margin on all four sides where a run copied
                        // too far would show.
                        const int sx = x - 9 + r.left, sy = y - 2 + r.top;
                        uint16_t want = 0xAAAA;
                        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom &&
                            s[sy * kW + sx] != 0)
                            want = s[sy * kW + sx];
                        ASSERT_EQ(d[y * (kW + 20) + x], want)
                            << "pass " << pass << " at " << x << "," << y;
                    }
            }
        }
    });
}

// The cases cover source rectangles that are outside, empty or reversed, then positions that push
// a good rectangle over an edge, such as 7 + 2 = 9 on a width of 8. In the last three, the
// position plus the size, or right minus left, does not fit in an int, and the refusal must hold
// there as well.
TEST_F(VideoLayerTest, BlitsOutsideEitherSurfaceWriteNothing) {
    SurfacePtr src = Make(4, 4);
    SurfacePtr dst = Make(8, 8);
    ASSERT_EQ(sys::FillVideoSurface(src.get(), nullptr, 3), 0);
    struct Case {
        int x, y;
        sys::VideoRect r;
    } cases[] = {
        {0, 0, {-1, 0, 2, 2}},
        {0, 0, {0, 0, 5, 1}},
        {0, 0, {2, 2, 2, 3}},
        {0, 0, {3, 0, 1, 1}},
        {7, 0, {0, 0, 2, 2}},
        {0, 7, {0, 0, 2, 2}},
        {-1, 0, {0, 0, 2, 2}},
        {0, -1, {0, 0, 1, 1}},
        {INT32_MAX, 0, {0, 0, 1, 1}},
        {0, INT32_MAX, {0, 0, 1, 1}},
        {0, 0, {INT32_MIN, 0, INT32_MAX, 1}},
    };
    for (const Case& c : cases) {
        for (bool keyed : {false, true}) {
            EXPECT_EQ(sys::BlitVideoSurface(dst.get(), c.x, c.y, src.get(), c.r, keyed),
                      sys::kVideoErrBadRect)
                << c.x << "," << c.y;
        }
    }
    const uint16_t* d = Pixels(dst.get());
    // The destination was never filled, so this needs new surfaces to start at zero as well as the
    // refused blits to write nothing.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(d[i], 0);
    // The whole source onto the far corner fits exactly.
    EXPECT_EQ(sys::BlitVideoSurface(dst.get(), 4, 4, src.get(), {0, 0, 4, 4}, false), 0);
    // Index 63 is column 7 of row 7, which receives the source's own last pixel.
    EXPECT_EQ(d[63], 3);
}

TEST_F(VideoLayerTest, BlitsFromOrOntoALockedSurfaceAnswerBusy) {
    SurfacePtr src = Make(2, 2);
    SurfacePtr dst = Make(2, 2);
    ASSERT_EQ(sys::FillVideoSurface(src.get(), nullptr, 4), 0);
    // Either surface being locked is enough to refuse the blit, so each is locked in turn while
    // the other is free.
    for (sys::VideoSurface* locked : {src.get(), dst.get()}) {
        ASSERT_EQ(sys::LockVideoSurface(locked, nullptr, nullptr), 0);
        EXPECT_EQ(sys::BlitVideoSurface(dst.get(), 0, 0, src.get(), {0, 0, 2, 2}, true),
                  sys::kVideoErrBusy);
        EXPECT_EQ(sys::FillVideoSurface(locked, nullptr, 1), sys::kVideoErrBusy);
        ASSERT_EQ(sys::UnlockVideoSurface(locked), 0);
    }
    // The source holds 4, so a 0 here shows that neither refused blit wrote. Pixels takes a lock
    // itself, which is why both surfaces must be unlocked by now.
    EXPECT_EQ(Pixels(dst.get())[0], 0);
}

TEST_F(VideoLayerTest, OverlappingBlitWithinOneSurfaceReadsTheOriginal) {
    SurfacePtr s = Make(5, 1);
    uint16_t* p = Pixels(s.get());
    for (int i = 0; i < 5; ++i) p[i] = static_cast<uint16_t>(i + 1);
    // Moves four pixels one place to the right over themselves. A plain copy from left to right
    // would read pixels it had just written and give 1, 1, 1, 1, 1.
    ASSERT_EQ(sys::BlitVideoSurface(s.get(), 1, 0, s.get(), {0, 0, 4, 1}, false), 0);
    EXPECT_EQ(std::vector<uint16_t>(p, p + 5), (std::vector<uint16_t>{1, 1, 2, 3, 4}));
}

TEST_F(VideoLayerTest, InjectedFaultsAnswerTheirResultForTheirCount) {
    SurfacePtr src = Make(1, 1);
    SurfacePtr dst = Make(1, 1);
    // A count of 2 makes exactly two blits fail; the third identical call must succeed, with no
    // reset in between.
    sys::NullVideoInjectFault(sys::VideoFault::StillDrawing, sys::kVideoErrStillDrawing, 2);
    EXPECT_EQ(sys::BlitVideoSurface(dst.get(), 0, 0, src.get(), {0, 0, 1, 1}, true),
              sys::kVideoErrStillDrawing);
    EXPECT_EQ(sys::BlitVideoSurface(dst.get(), 0, 0, src.get(), {0, 0, 1, 1}, true),
              sys::kVideoErrStillDrawing);
    EXPECT_EQ(sys::BlitVideoSurface(dst.get(), 0, 0, src.get(), {0, 0, 1, 1}, true), 0);

    sys::NullVideoInjectFault(sys::VideoFault::VideoMemory, sys::kVideoErrOutOfVideoMemory, 1);
    int result = 0;
    // The creation that meets the fault returns null and passes the injected code on through
    // result.
    EXPECT_EQ(sys::CreateVideoSurface(2, 2, true, &result), nullptr);
    EXPECT_EQ(result, sys::kVideoErrOutOfVideoMemory);
    SurfacePtr sysMem(sys::CreateVideoSurface(2, 2, false, &result));
    EXPECT_NE(sysMem, nullptr);
    EXPECT_FALSE(sys::SurfaceInVideoMemory(sysMem.get()));
}

// The view is scaled by the smaller of the two ratios and the rest is split evenly. For 1920 x
// 1080 and 640 x 480 the ratios are 3 and 2.25, so the width is 1440 and each bar (1920 - 1440) /
// 2 = 240. An output without width gives an empty rectangle.
TEST_F(VideoLayerTest, OutputRectangleKeepsTheAspectCentred) {
    struct Case {
        int ow, oh, vw, vh;
        sys::VideoRect want;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},        // exact
        {1280, 960, 640, 480, {0, 0, 1280, 960}},      // exact multiple
        {1920, 1080, 640, 480, {240, 0, 1680, 1080}},  // wide: bars left and right
        {800, 1000, 800, 600, {0, 200, 800, 800}},     // tall: bars top and bottom
        {1000, 480, 640, 480, {180, 0, 820, 480}},    {0, 480, 640, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const sys::VideoRect r = sys::FitViewRect(c.ow, c.oh, c.vw, c.vh);
        EXPECT_EQ(r.left, c.want.left) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.top, c.want.top) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.right, c.want.right) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.ow << "x" << c.oh;
    }
}

// The verdict depends only on the sizes and the time passed in, so no fixture or real waiting is
// needed.
TEST(FullScreenGrantTest, AWindowSmallerThanItsDisplayIsWaitedForThenTakenAsRefused) {
    using G = sys::FullScreenGrant;
    struct Case {
        int ww, wh, dw, dh;
        int64_t waited;
        G want;
    };
    // A matching size is granted however long it took. Otherwise the wait ends exactly at
    // kFullScreenGraceMs: one millisecond less is still Waiting. Being short on one axis is
    // enough, as with 700 of 768 rows.
    const Case cases[] = {
        {1024, 768, 1024, 768, 0, G::Granted},
        {1024, 768, 1024, 768, 5000, G::Granted},
        {300, 300, 1024, 768, 0, G::Waiting},  // the window manager may still be at it
        {300, 300, 1024, 768, sys::kFullScreenGraceMs - 1, G::Waiting},
        {300, 300, 1024, 768, sys::kFullScreenGraceMs, G::Refused},
        {1024, 700, 1024, 768, sys::kFullScreenGraceMs, G::Refused},  // a panel kept its strip
        {640, 480, 1024, 768, 60000, G::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::JudgeFullScreen(c.ww, c.wh, c.dw, c.dh, c.waited), c.want)
            << c.ww << "x" << c.wh << " after " << c.waited << " ms";
}

TEST_F(VideoLayerTest, TextIsDrawnInsideItsCellsAndClipped) {
    SurfacePtr s = Make(30, 20);
    sys::DrawVideoText(s.get(), 0, 0, "H", 0xFFE0);
    const uint16_t* p = Pixels(s.get());
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (p[y * 30 + x] != 0) {
                EXPECT_LT(x, sys::kVideoTextCellWidth);
                EXPECT_LT(y, sys::kVideoTextCellHeight);
                EXPECT_EQ(p[y * 30 + x], 0xFFE0);
                ++lit;
            }
    // Without this, a text call that drew nothing would pass the loop above.
    EXPECT_GT(lit, 0);
    // Partly or wholly off the surface, and unprintable bytes: no write outside, no fault.
    sys::DrawVideoText(s.get(), -5, -7, "\x01\x7f\xff WW", 1);
    // Only 5 columns and 5 rows are left from here to the corner of the 30 x 20 surface, so the
    // text runs over the right and bottom edges.
    sys::DrawVideoText(s.get(), 25, 15, "MMMM", 1);
    // Adding more than 3 to this x would overflow an int, so clipping has to cope with positions
    // at the ends of the range.
    sys::DrawVideoText(s.get(), INT32_MAX - 3, INT32_MIN + 2, "ab", 1);
    sys::DrawVideoText(s.get(), INT32_MIN, 0, "ab", 1);
    EXPECT_NE(p[19 * 30 + 29], 0xFFE0);
}

TEST_F(VideoLayerTest, VerticalBlankTakesTheFirstTwentiethOfEachPeriod) {
    const int64_t period = 1000;
    // The second argument is how far each query moves the clock, so time passes here only by
    // polling.
    sys::NullVideoSetVerticalBlank(period, 10);
    ASSERT_EQ(sys::CreatePrimarySurface(4, 4), 0);
    // Intervals between starts of the blank, measured as pacing measures them.
    auto nextStart = [] {
        // Leaves a blank that is already running before waiting for the next one; otherwise the
        // result could be a point in the middle of a blank instead of its start. The second loop
        // ends only when a query answers 1, so a period must be set before this is called.
        while (sys::VideoQueryVerticalBlank() == 1) {
        }
        while (sys::VideoQueryVerticalBlank() != 1) {
        }
        return sys::NullVideoClock();
    };
    const uint64_t t0 = nextStart();
    // Measured from t0 instead of from the previous start, so that a small drift would add up and
    // show. The differences are exact because the period, 1000, is a multiple of the step of 10.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(nextStart() - t0, static_cast<uint64_t>(i * period));
    int inBlank = 0;
    // Queries answer 1 inside the blank and 0 outside, so the sum counts the hits. 100 polls of 10
    // ticks span exactly one period, which makes the count 5 wherever in the period the polling
    // begins.
    for (int i = 0; i < 100; ++i) inBlank += sys::VideoQueryVerticalBlank();
    EXPECT_EQ(inBlank, 5);  // 50 of every 1000 ticks, polled every 10

    // A period of 0 means there is no blank to report, and the query answers -1, distinct from the
    // 0 for being outside one.
    sys::NullVideoSetVerticalBlank(0, 10);
    EXPECT_EQ(sys::VideoQueryVerticalBlank(), -1);
    // The primary surface has no SurfacePtr to release it, so the test does so itself.
    sys::ReleasePrimarySurface();
}

}  // namespace
