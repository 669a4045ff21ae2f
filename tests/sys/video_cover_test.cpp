// Overdraw culling in the video layer: a keyed blit that leaves out the cells a later opaque
// blit covers must give exactly the pixels of the plain blits once the later ones are drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "sys/video.h"
#include "video_fixture.h"

namespace {

using video_fixture::Make;
using video_fixture::SurfacePtr;

// Writes through a lock, as every writer of a surface does.
template <typename F>
void Paint(sys::VideoSurface* s, F pixel) {
    uint16_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(sys::LockVideoSurface(s, &p, &pitch), 0);
    const int w = sys::SurfaceWidth(s), h = sys::SurfaceHeight(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = pixel(x, y);
    ASSERT_EQ(sys::UnlockVideoSurface(s), 0);
}

std::vector<uint16_t> Contents(sys::VideoSurface* s) {
    uint16_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(sys::LockVideoSurface(s, &p, &pitch), 0);
    std::vector<uint16_t> v(p,
                            p + static_cast<size_t>(sys::SurfaceWidth(s)) * sys::SurfaceHeight(s));
    EXPECT_EQ(sys::UnlockVideoSurface(s), 0);
    return v;
}

// Rows of holes: clear, solid, a few runs with edges anywhere, single-pixel gaps, or
// fragmented; rows repeat in bands so that shared runs are exercised.
enum class Holes { Runs, Fragmented };

SurfacePtr Tile(std::mt19937& rng, int w, int h, Holes holes, uint16_t colour) {
    SurfacePtr s = Make(w, h);
    std::vector<std::vector<uint16_t>> rows;
    while (static_cast<int>(rows.size()) < h) {
        std::vector<uint16_t> row(static_cast<size_t>(w), 0);
        const int kind = static_cast<int>(rng() % 5);
        for (int x = 0; x < w; ++x) {
            bool on = false;
            switch (holes == Holes::Fragmented ? 9 : kind) {
                case 0:
                    on = false;
                    break;
                case 1:
                    on = true;
                    break;
                case 2:
                    on = (x / 23) % 3 != 0;
                    break;
                case 3:
                    on = x % 37 != 5;
                    break;
                case 4:
                    on = x >= w / 3 && x < w - 7;
                    break;
                default:
                    on = (x + static_cast<int>(rows.size())) % 3 == 0;
                    break;
            }
            if (on) row[x] = static_cast<uint16_t>(colour + x % 7);
        }
        const int repeat = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < repeat && static_cast<int>(rows.size()) < h; ++k) rows.push_back(row);
    }
    Paint(s.get(), [&](int x, int y) { return rows[y][x]; });
    return s;
}

struct Blit {
    sys::VideoSurface* src;
    sys::VideoRect rect;
    int x, y;
};

constexpr int kDstW = 1024, kDstH = 48;

TEST(VideoCoverTest, UncoveredBlitsUnderNearerOpaqueBlitsGiveThePlainPixels) {
    video_fixture::OnEveryKernelSet([&] {
        int culled = 0;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937 rng(seed);
            SurfacePtr back = Make(kDstW, kDstH), summed = Make(kDstW, kDstH),
                       plain = Make(kDstW, kDstH);
            const bool fragmented = seed % 4 == 0;
            std::vector<SurfacePtr> tiles;
            for (int k = 0; k < 4; ++k)
                tiles.push_back(Tile(rng, 90 + static_cast<int>(rng() % 100), 40,
                                     fragmented && k == 0 ? Holes::Fragmented : Holes::Runs,
                                     static_cast<uint16_t>(0x1000 * (k + 1))));
            // Back to front; some reach the right edge of the widest cover and the bottom row.
            std::vector<Blit> blits;
            for (int k = 0; k < 7; ++k) {
                sys::VideoSurface* t = tiles[rng() % tiles.size()].get();
                const int w = sys::SurfaceWidth(t), h = sys::SurfaceHeight(t);
                const int left = static_cast<int>(rng() % 20), top = static_cast<int>(rng() % 10);
                const int right = w - static_cast<int>(rng() % 20),
                          bottom = h - static_cast<int>(rng() % 10);
                const int bw = right - left, bh = bottom - top;
                int x = static_cast<int>(rng() % static_cast<unsigned>(kDstW - bw + 1));
                if (k % 3 == 2) x = kDstW - bw;
                const int y = k == 4
                                  ? kDstH - bh
                                  : static_cast<int>(rng() % static_cast<unsigned>(kDstH - bh + 1));
                blits.push_back(Blit{t, {left, top, right, bottom}, x, y});
            }
            // Each blit's cover: the cells the blits after it fill.
            std::vector<std::vector<uint64_t>> covers(blits.size(),
                                                      std::vector<uint64_t>(kDstH, 0));
            for (size_t k = blits.size() - 1; k > 0; --k) {
                covers[k - 1] = covers[k];
                sys::AddOpaqueCover(back.get(), blits[k].src, blits[k].rect, blits[k].x, blits[k].y,
                                    covers[k - 1].data(), kDstH);
            }
            for (uint64_t word : covers[0]) culled += __builtin_popcountll(word);
            // The same covers with their rows summarised: runs of equal rows are tested once.
            std::vector<std::vector<uint16_t>> runs(blits.size(), std::vector<uint16_t>(kDstH, 0));
            for (size_t k = 0; k < blits.size(); ++k)
                sys::SummariseCoverRows(covers[k].data(), 0, kDstH, runs[k].data());

            // The first pass blits sources whose runs are not built yet, the later ones with runs.
            for (int pass = 0; pass < 3; ++pass) {
                SCOPED_TRACE(pass);
                auto pattern = [](int x, int y) {
                    return static_cast<uint16_t>(0x0800 + x * 3 + y);
                };
                Paint(back.get(), pattern);
                Paint(summed.get(), pattern);
                Paint(plain.get(), pattern);
                for (size_t k = 0; k < blits.size(); ++k) {
                    const Blit& b = blits[k];
                    ASSERT_EQ(sys::BlitVideoSurfaceUncovered(back.get(), b.x, b.y, b.src, b.rect,
                                                             covers[k].data()),
                              0);
                    ASSERT_EQ(sys::BlitVideoSurfaceUncovered(summed.get(), b.x, b.y, b.src, b.rect,
                                                             {covers[k].data(), runs[k].data()}),
                              0);
                    ASSERT_EQ(sys::BlitVideoSurface(plain.get(), b.x, b.y, b.src, b.rect, true), 0);
                }
                const std::vector<uint16_t> want = Contents(plain.get());
                for (sys::VideoSurface* s : {back.get(), summed.get()}) {
                    SCOPED_TRACE(s == back.get() ? "every row tested" : "rows summarised");
                    const std::vector<uint16_t> got = Contents(s);
                    for (size_t i = 0; i < got.size(); ++i)
                        ASSERT_EQ(got[i], want[i]) << "at " << i % kDstW << "," << i / kDstW;
                }
            }
        }
        EXPECT_GT(culled, 100);  // the cases do leave cells out
    });
}

// The uncovered blit copies what a run keeps outside the covered cells in steps of its own size:
// runs of every length up to a few steps and long ones, starting anywhere, cut by the rectangle
// and by covered cells on either side and inside, onto any x (pointers of any alignment). The
// covered cells keep what they held; every other pixel is the plain keyed blit's.
TEST(VideoCoverTest, UncoveredRunsOfEveryLengthKeepExactlyTheOpenPixels) {
    constexpr int kW = 340;
    // Row n holds one run of length n from column n % 13 on (row 0 is clear); the last rows hold
    // long runs, and two of them a second run behind the first.
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n) lengths.push_back(n);
    for (int n : {63, 64, 65, 255, 256, 257, 300, 120, 150}) lengths.push_back(n);
    const int rows = static_cast<int>(lengths.size());
    SurfacePtr src = Make(kW, rows);
    std::vector<uint16_t> pixels(static_cast<size_t>(kW) * rows, 0);
    for (int y = 0; y < rows; ++y) {
        const int start = y % 13;
        for (int x = start; x < start + lengths[y]; ++x)
            pixels[static_cast<size_t>(y) * kW + x] = static_cast<uint16_t>(1 + x + 7 * y);
        if (lengths[y] <= 150 && lengths[y] >= 120)
            for (int x = 200; x < 200 + lengths[y] / 3; ++x)
                pixels[static_cast<size_t>(y) * kW + x] = static_cast<uint16_t>(2 + x);
    }
    SurfacePtr dst = Make(kDstW, rows);
    const uint64_t everyOther = 0x5555555555555555u;
    const struct {
        const char* what;
        uint64_t covered;
    } covers[] = {
        {"nothing covered", 0},
        {"every other cell", everyOther},
        {"the others", ~everyOther},
        {"two cells inside long runs", (uint64_t{3} << 5) | (uint64_t{3} << 18)},
        {"all but one cell", ~(uint64_t{1} << 2)},
    };
    const int xs[] = {0, 1, 17, 30, kDstW - kW};
    const sys::VideoRect rects[] = {{0, 0, kW, rows}, {5, 1, kW - 7, rows - 1}};
    const auto pattern = [](int x, int y) { return static_cast<uint16_t>(0x8000 + x + 3 * y); };
    video_fixture::OnEveryKernelSet([&] {
        for (const auto& c : covers)
            for (int x : xs)
                for (const sys::VideoRect& r : rects) {
                    SCOPED_TRACE(testing::Message() << c.what << " at x " << x << " from " << r.left
                                                    << " to " << r.right);
                    const std::vector<uint64_t> cover(static_cast<size_t>(rows), c.covered);
                    std::vector<uint16_t> runEnd(static_cast<size_t>(rows));
                    sys::SummariseCoverRows(cover.data(), 0, rows, runEnd.data());
                    std::vector<uint16_t> want(static_cast<size_t>(kDstW) * rows);
                    for (int y = 0; y < rows; ++y)
                        for (int dx = 0; dx < kDstW; ++dx) {
                            // Destination (dx, y) shows source (sx, sy) of the rectangle.
                            const int sx = dx - x + r.left, sy = y + r.top;
                            const bool open =
                                !((c.covered >> (dx / sys::kVideoCoverCellWidth)) & 1);
                            const uint16_t s = sx >= r.left && sx < r.right && sy < r.bottom
                                                   ? pixels[static_cast<size_t>(sy) * kW + sx]
                                                   : 0;
                            const uint16_t p = open && s != 0 ? s : pattern(dx, y);
                            want[static_cast<size_t>(y) * kDstW + dx] = p;
                        }
                    // Painted anew, the source is copied pixel by pixel on the first pass and from
                    // its runs on the later ones.
                    Paint(src.get(), [&](int sx, int sy) {
                        return pixels[static_cast<size_t>(sy) * kW + sx];
                    });
                    for (int pass = 0; pass < 3; ++pass) {
                        SCOPED_TRACE(pass);
                        Paint(dst.get(), pattern);
                        ASSERT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), x, 0, src.get(), r,
                                                                 {cover.data(), runEnd.data()}),
                                  0);
                        const std::vector<uint16_t> got = Contents(dst.get());
                        for (size_t i = 0; i < got.size(); ++i)
                            ASSERT_EQ(got[i], want[i]) << "at " << i % kDstW << "," << i / kDstW;
                    }
                }
    });
}

// Rows 0 .. 45: 21 rows of 5, 3 of 6, 17 of 5, 5 of 7 (summarised from row 1 to 45).
std::vector<uint64_t> LongRuns() {
    std::vector<uint64_t> cover;
    for (const auto& [count, word] : {std::pair{21, 5}, {3, 6}, {17, 5}, {5, 7}})
        cover.insert(cover.end(), static_cast<size_t>(count), static_cast<uint64_t>(word));
    return cover;
}
std::vector<uint16_t> LongRunEnds() {
    std::vector<uint16_t> want;
    for (const auto& [count, end] : {std::pair{20, 21}, {3, 24}, {17, 41}, {4, 45}})
        want.insert(want.end(), static_cast<size_t>(count), static_cast<uint16_t>(end));
    return want;
}

TEST(VideoCoverTest, TheSummaryNamesWhereEachRunOfEqualRowsEnds) {
    video_fixture::OnEveryKernelSet([&] {
        const struct {
            const char* what;
            std::vector<uint64_t> cover;
            int first, end;
            std::vector<uint16_t> want;  // rows first .. end - 1
        } cases[] = {
            {"one row", {7}, 0, 1, {1}},
            {"all equal", {3, 3, 3, 3}, 0, 4, {4, 4, 4, 4}},
            {"all different", {1, 2, 3, 4}, 0, 4, {1, 2, 3, 4}},
            {"runs", {0, 0, 5, 5, 5, 0, 9}, 0, 7, {2, 2, 5, 5, 5, 6, 7}},
            {"from a later row", {1, 1, 1, 2, 2}, 1, 5, {3, 3, 5, 5}},
            {"ends before the last equal row", {4, 4, 4, 4}, 0, 3, {3, 3, 3}},
            // Runs longer than the steps of the compare (four rows) and of the fill (sixteen),
            // ending inside a step and on its edge.
            {"long runs", LongRuns(), 1, 45, LongRunEnds()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint16_t> runEnd(c.cover.size(), 0xEEEE);
            sys::SummariseCoverRows(c.cover.data(), c.first, c.end, runEnd.data());
            EXPECT_EQ(std::vector<uint16_t>(runEnd.begin() + c.first, runEnd.begin() + c.end),
                      c.want);
            for (int y = 0; y < c.first; ++y) EXPECT_EQ(runEnd[y], 0xEEEE) << "row " << y;
            for (size_t y = c.end; y < runEnd.size(); ++y)
                EXPECT_EQ(runEnd[y], 0xEEEE) << "row " << y;
        }
    });
}

TEST(VideoCoverTest, CoverMarksOnlyWholeOpaqueCells) {
    video_fixture::OnEveryKernelSet([&] {
        SurfacePtr dst = Make(kDstW, 4);
        SurfacePtr src = Make(100, 4);
        // Row 0 opaque from 3 to 59, row 1 clear, row 2 with one hole at 40, row 3 opaque.
        Paint(src.get(), [](int x, int y) -> uint16_t {
            switch (y) {
                case 0:
                    return x >= 3 && x < 60 ? 5 : 0;
                case 1:
                    return 0;
                case 2:
                    return x == 40 ? 0 : 5;
                default:
                    return 5;
            }
        });
        std::vector<uint64_t> cover(4, 0);
        sys::AddOpaqueCover(dst.get(), src.get(), {0, 0, 100, 4}, 13, 0, cover.data(), 4);
        // Placed at x 13: row 0 lands on 16 .. 72, whole cells 1 to 3 (16 .. 63).
        EXPECT_EQ(cover[0], 0b1110u);
        EXPECT_EQ(cover[1], 0u);
        // Row 2 lands on 13 .. 112 with the hole at 53 (cell 3): cells 1, 2 and 4 to 6.
        EXPECT_EQ(cover[2], 0b1110110u);
        EXPECT_EQ(cover[3], 0b1111110u);
        // Placed flush at the right edge: the last cell is bit 63.
        std::vector<uint64_t> edge(4, 0);
        sys::AddOpaqueCover(dst.get(), src.get(), {0, 3, 100, 4}, kDstW - 100, 3, edge.data(), 4);
        EXPECT_EQ(edge[3] >> 58, 0b111111u);
        // Rows past the cover's end are never written.
        std::vector<uint64_t> shortCover(2, 0);
        sys::AddOpaqueCover(dst.get(), src.get(), {0, 0, 100, 3}, 0, 1, shortCover.data(), 2);
        EXPECT_EQ(shortCover[0], 0u);
        EXPECT_NE(shortCover[1], 0u);
    });
}

TEST(VideoCoverTest, NothingIsCoveredWhereTheBlitWouldBeRefused) {
    SurfacePtr dst = Make(kDstW, 8);
    SurfacePtr wide = Make(kDstW + 16, 8);
    SurfacePtr src = Make(32, 8);
    Paint(src.get(), [](int, int) -> uint16_t { return 7; });
    struct Case {
        const char* what;
        sys::VideoSurface* dst;
        sys::VideoRect rect;
        int x, y;
    } cases[] = {
        {"rectangle outside the source", dst.get(), {0, 0, 33, 8}, 0, 0},
        {"empty rectangle", dst.get(), {4, 0, 4, 8}, 0, 0},
        {"past the right edge", dst.get(), {0, 0, 32, 8}, kDstW - 31, 0},
        {"past the bottom", dst.get(), {0, 0, 32, 8}, 0, 1},
        {"negative point", dst.get(), {0, 0, 32, 8}, -1, 0},
        {"destination wider than a cover", wide.get(), {0, 0, 32, 8}, 0, 0},
        {"no destination", nullptr, {0, 0, 32, 8}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> cover(8, 0);
        sys::AddOpaqueCover(c.dst, src.get(), c.rect, c.x, c.y, cover.data(), 8);
        EXPECT_EQ(cover, std::vector<uint64_t>(8, 0)) << c.what;
    }
    // Locked source or destination.
    std::vector<uint64_t> cover(8, 0);
    ASSERT_EQ(sys::LockVideoSurface(src.get(), nullptr, nullptr), 0);
    sys::AddOpaqueCover(dst.get(), src.get(), {0, 0, 32, 8}, 0, 0, cover.data(), 8);
    ASSERT_EQ(sys::UnlockVideoSurface(src.get()), 0);
    ASSERT_EQ(sys::LockVideoSurface(dst.get(), nullptr, nullptr), 0);
    sys::AddOpaqueCover(dst.get(), src.get(), {0, 0, 32, 8}, 0, 0, cover.data(), 8);
    ASSERT_EQ(sys::UnlockVideoSurface(dst.get()), 0);
    EXPECT_EQ(cover, std::vector<uint64_t>(8, 0));
    // The same arguments, unlocked, do cover.
    sys::AddOpaqueCover(dst.get(), src.get(), {0, 0, 32, 8}, 0, 0, cover.data(), 8);
    EXPECT_EQ(cover[0], 0b11u);
}

// A blit said to be hidden whole is skipped by the play scene: it must then be one that the
// uncovered blit would leave out entirely, and a blit hidden whole adds nothing to the cover.
TEST(VideoCoverTest, ABlitIsCalledHiddenOnlyWhereTheUncoveredBlitWritesNothing) {
    video_fixture::OnEveryKernelSet([&] {
        constexpr int kH = 8;
        SurfacePtr dst = Make(kDstW, kH);
        SurfacePtr wide = Make(kDstW + 16, kH);
        // Opaque 64 x 8 with a transparent first column on row 5; a clear one; one with a dot.
        SurfacePtr solid = Make(64, kH), clear = Make(64, kH), dot = Make(64, kH);
        Paint(solid.get(), [](int x, int y) -> uint16_t { return x == 0 && y == 5 ? 0 : 9; });
        Paint(clear.get(), [](int, int) -> uint16_t { return 0; });
        Paint(dot.get(), [](int x, int y) -> uint16_t { return x == 33 && y == 2 ? 4 : 0; });
        const auto cells = [](int c0, int c1) { return ((uint64_t{1} << (c1 - c0)) - 1) << c0; };
        sys::VideoSurface *d = dst.get(), *full = solid.get(), *none = clear.get(),
                          *one = dot.get();
        const struct Case {
            const char* what;
            sys::VideoSurface* dst;
            sys::VideoSurface* src;
            sys::VideoRect rect;
            int x;
            uint64_t covered;  // every row's cover word
            int openRow;       // a row left open, or -1
            bool hidden;
        } cases[] = {
            {"every row covered", d, full, {0, 0, 64, kH}, 32, cells(2, 6), -1, true},
            {"one row open", d, full, {0, 0, 64, kH}, 32, cells(2, 6), 6, false},
            {"a cell the run only touches open",
             d,
             full,
             {0, 0, 64, kH},
             40,
             cells(3, 6),
             -1,
             false},
            {"the run's ends in covered cells", d, full, {0, 0, 64, kH}, 40, cells(2, 7), -1, true},
            {"a rectangle cut from the left", d, full, {1, 0, 64, kH}, 32, cells(2, 6), -1, true},
            {"the rectangle misses the open cell",
             d,
             full,
             {16, 0, 64, kH},
             48,
             cells(3, 7),
             -1,
             true},
            {"a clear source", d, none, {0, 0, 64, kH}, 32, 0, -1, true},
            {"one dot under an open cell", d, one, {0, 0, 64, kH}, 32, cells(0, 4), -1, false},
            {"one dot under a covered cell", d, one, {0, 0, 64, kH}, 32, cells(4, 5), -1, true},
            {"a wide destination", wide.get(), full, {0, 0, 64, kH}, 32, ~uint64_t{0}, -1, false},
            {"a refused blit", d, full, {0, 0, 65, kH}, 32, ~uint64_t{0}, -1, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint64_t> under(kH, c.covered);
            if (c.openRow >= 0) under[static_cast<size_t>(c.openRow)] = 0;
            std::vector<uint16_t> runs(kH);
            sys::SummariseCoverRows(under.data(), 0, kH, runs.data());
            // The cover the blit adds to holds under already, as in the play scene.
            std::vector<uint64_t> cover = under;
            const bool hidden = sys::AddOpaqueCoverUnder(c.dst, c.src, c.rect, c.x, 0, cover.data(),
                                                         kH, {under.data(), runs.data()});
            EXPECT_EQ(hidden, c.hidden);
            if (hidden) {
                EXPECT_EQ(cover, under);
            }
            // Without a cover to add to the answer is the same.
            EXPECT_EQ(sys::AddOpaqueCoverUnder(c.dst, c.src, c.rect, c.x, 0, nullptr, 0,
                                               {under.data(), runs.data()}),
                      c.hidden);
            if (!c.hidden || c.dst != dst.get()) continue;
            Paint(dst.get(), [](int x, int y) { return static_cast<uint16_t>(0x0800 + x + y); });
            const std::vector<uint16_t> before = Contents(dst.get());
            ASSERT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), c.x, 0, c.src, c.rect,
                                                     {under.data(), runs.data()}),
                      0);
            EXPECT_EQ(Contents(dst.get()), before);
        }
        // Without a cover to test against nothing is hidden.
        EXPECT_FALSE(sys::AddOpaqueCoverUnder(dst.get(), clear.get(), {0, 0, 64, kH}, 0, 0, nullptr,
                                              0, sys::VideoCover{}));
    });
}

TEST(VideoCoverTest, UncoveredBlitAnswersAsThePlainBlitAndAWideTargetIgnoresTheCover) {
    SurfacePtr dst = Make(64, 4);
    SurfacePtr wide = Make(kDstW + 16, 2);
    SurfacePtr src = Make(16, 2);
    Paint(src.get(), [](int, int) -> uint16_t { return 3; });
    std::vector<uint64_t> all(4, ~uint64_t{0});
    EXPECT_EQ(
        sys::BlitVideoSurfaceUncovered(dst.get(), 60, 0, src.get(), {0, 0, 16, 2}, all.data()),
        sys::kVideoErrBadRect);
    EXPECT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), 0, 0, src.get(), {0, 0, 17, 2}, all.data()),
              sys::kVideoErrBadRect);
    ASSERT_EQ(sys::LockVideoSurface(src.get(), nullptr, nullptr), 0);
    EXPECT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), 0, 0, src.get(), {0, 0, 16, 2}, all.data()),
              sys::kVideoErrBusy);
    ASSERT_EQ(sys::UnlockVideoSurface(src.get()), 0);
    // Fully covered: nothing written; no cover: everything.
    Paint(dst.get(), [](int, int) -> uint16_t { return 9; });
    ASSERT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), 0, 0, src.get(), {0, 0, 16, 2}, all.data()),
              0);
    EXPECT_EQ(Contents(dst.get())[0], 9);
    ASSERT_EQ(sys::BlitVideoSurfaceUncovered(dst.get(), 0, 0, src.get(), {0, 0, 16, 2}, nullptr),
              0);
    EXPECT_EQ(Contents(dst.get())[0], 3);
    ASSERT_EQ(
        sys::BlitVideoSurfaceUncovered(wide.get(), 0, 0, src.get(), {0, 0, 16, 2}, all.data()), 0);
    EXPECT_EQ(Contents(wide.get())[0], 3);
}

}  // namespace
