// Surface slots: creation with the video-memory fallback, locks, releases and both blits.
#include <algorithm>
#include <vector>

#include "display_fixture.h"
#include "sys/video_manual.h"

namespace {

// The work-surface pixel at screen position (x, y).
uint16_t Work(int x, int y) {
    // Locks for a single pixel and unlocks before returning, because blits are refused while the
    // render target is locked. The caller must not hold that lock itself.
    EXPECT_EQ(LockRenderTarget(), 0);
    const uint16_t v = Video.RenderTargetPixels[y * Video.RenderTargetPitch + x];
    EXPECT_EQ(UnlockRenderTarget(), 0);
    return v;
}

// Leaves the slot unlocked. The pitch counts pixels, and rows are stepped by it instead of by the
// surface's width.
void Fill(SurfaceSlot& slot, uint16_t value) {
    ASSERT_EQ(slot.Lock(), 0);
    for (int y = 0; y < sys::SurfaceHeight(slot.surface); ++y)
        for (int x = 0; x < sys::SurfaceWidth(slot.surface); ++x)
            slot.pixels[y * slot.pitch + x] = value;
    ASSERT_EQ(slot.Unlock(), 0);
}

TEST_F(DisplayTest, NewSlotIsEmpty) {
    SurfaceSlot slot;
    EXPECT_EQ(slot.surface, nullptr);
    EXPECT_EQ(slot.pixels, nullptr);
    EXPECT_EQ(slot.pitch, 0);
    EXPECT_EQ(slot.Lock(), -1);
    EXPECT_EQ(slot.Unlock(), -1);
    // The display is started before the blits are tried, so that their -1 comes from the empty
    // slot and not from a lacking render target.
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(slot.BltKeyed(0, 0, 0, 0, 1, 1), -1);
    EXPECT_EQ(slot.BltOpaque(0, 0, 0, 0, 1, 1), -1);
    slot.Release();  // releasing an empty slot does nothing
}

TEST_F(DisplayTest, CreateKnowsItsPitchAndStartsTransparent) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[10];
    ASSERT_EQ(slot.Create(37, 5, true), 0);
    EXPECT_EQ(slot.pitch, 37);
    EXPECT_EQ(slot.pixels, nullptr);
    // A keyed blit skips pixels of value 0, so an unchanged background shows that the new surface
    // holds zeros. The corners checked are (100, 100) and (100 + 37 - 1, 100 + 5 - 1) = (136,
    // 104).
    ASSERT_EQ(sys::FillVideoSurface(RenderTarget, nullptr, 0x5555), 0);
    EXPECT_EQ(slot.BltKeyed(100, 100, 0, 0, 37, 5), 0);
    EXPECT_EQ(Work(100, 100), 0x5555);
    EXPECT_EQ(Work(136, 104), 0x5555);
}

TEST_F(DisplayTest, VideoMemoryFollowsTheRequestTheSwitchAndTheFallback) {
    // Create makes up to two attempts. Asked for video memory, it tries that and then system
    // memory once, so one fault of each kind ends in -1. Otherwise it tries system memory twice,
    // which is why a single system fault is survived there.
    struct Case {
        const char* what;
        bool ask;
        uint8_t useVideo;
        int videoFaults, systemFaults;
        int result;
        bool inVideo;
    } cases[] = {
        {"asked", true, 1, 0, 0, 0, true},
        {"not asked", false, 1, 0, 0, 0, false},
        {"\"sys\" on the command line", true, 0, 0, 0, 0, false},
        {"video memory runs out", true, 1, 1, 0, 0, false},
        {"both fail", true, 1, 1, 1, -1, false},
        {"system memory fails once, tried again", false, 1, 0, 1, 0, false},
        {"system memory fails twice", false, 1, 0, 2, -1, false},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_EQ(Start(), 0);
        SurfaceSlots.UseVideoMemory = c.useVideo;
        SurfaceSlot& slot = SurfaceTable[0];
        ASSERT_EQ(slot.Create(4, 4, true), 0);  // an old surface to replace
        // The faults are set after the old surface exists, so that they hit the second Create.
        sys::NullVideoInjectFault(sys::VideoFault::VideoMemory, sys::kVideoErrOutOfVideoMemory,
                                  c.videoFaults);
        sys::NullVideoInjectFault(sys::VideoFault::SystemMemory, sys::kVideoErrOutOfVideoMemory,
                                  c.systemFaults);
        EXPECT_EQ(slot.Create(8, 8, c.ask), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(sys::SurfaceInVideoMemory(slot.surface), c.inVideo) << c.what;
            EXPECT_EQ(sys::SurfaceWidth(slot.surface), 8) << c.what;
        } else {
            EXPECT_EQ(slot.surface, nullptr) << c.what;
        }
        // The render target counts as one surface, so a success gives 2. A failure gives 1,
        // because the old surface is gone as well and the slot is left empty.
        EXPECT_EQ(sys::NullVideoState().liveSurfaces, c.result == 0 ? 2 : 1) << c.what;
        EXPECT_EQ(sys::MessageBoxCount(), 0) << c.what;
    }
}

TEST_F(DisplayTest, CreateRefusesBadSizesAndAFailingCooperativeLevel) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[1];
    ASSERT_EQ(slot.Create(4, 4, true), 0);
    sys::VideoSurface* old = slot.surface;
    // A failing cooperative level is noticed before the old surface is touched. A bad size, in
    // contrast, empties the slot, which is why the loop below makes a valid surface again before
    // each refused one.
    sys::NullVideoSetCooperativeLevel(sys::kVideoErrNoExclusiveMode);
    EXPECT_EQ(slot.Create(8, 8, true), -1);
    EXPECT_EQ(slot.surface, old);  // nothing changed
    sys::NullVideoSetCooperativeLevel(0);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4097, 4}, {4, 4097}, {INT32_MAX, 1}}) {
        ASSERT_EQ(slot.Create(4, 4, true), 0);
        EXPECT_EQ(slot.Create(w, h, true), -1) << w << " x " << h;
        EXPECT_EQ(slot.surface, nullptr);
    }
    EXPECT_EQ(slot.Create(4096, 1, false), 0);
    EXPECT_EQ(slot.pitch, 4096);
}

TEST_F(DisplayTest, LockTwiceKeepsTheFirstLockAndTheAddressStays) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[2];
    ASSERT_EQ(slot.Create(16, 16, true), 0);
    ASSERT_EQ(slot.Lock(), 0);
    uint16_t* first = slot.pixels;
    // The second lock fails without disturbing the first: the pixel pointer already handed out
    // stays valid until Unlock.
    EXPECT_EQ(slot.Lock(), -1);
    EXPECT_EQ(slot.pixels, first);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(slot.Unlock(), 0);
        EXPECT_EQ(slot.pixels, nullptr);
        ASSERT_EQ(slot.BltOpaque(0, 0, 0, 0, 16, 16), 0);
        ASSERT_EQ(slot.Lock(), 0);
        EXPECT_EQ(slot.pixels, first);
    }
    // A failing lock leaves no pointer and no pitch.
    ASSERT_EQ(slot.Unlock(), 0);
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(slot.Lock(), -1);
    EXPECT_EQ(slot.pixels, nullptr);
    EXPECT_EQ(slot.pitch, 0);
    // A failing unlock still forgets the pointer.
    ASSERT_EQ(slot.Lock(), 0);
    sys::NullVideoInjectFault(sys::VideoFault::Unlock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(slot.Unlock(), -1);
    EXPECT_EQ(slot.pixels, nullptr);
}

TEST_F(DisplayTest, BlitsOfALockedSlotUnlockItFirst) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[3];
    ASSERT_EQ(slot.Create(2, 1, true), 0);
    ASSERT_EQ(slot.Lock(), 0);
    // One solid pixel and one of value 0: the keyed blit leaves the background under the second,
    // while the opaque blit copies the 0.
    slot.pixels[0] = 0x0F0F;
    slot.pixels[1] = 0;
    ASSERT_EQ(sys::FillVideoSurface(RenderTarget, nullptr, 0x7777), 0);
    EXPECT_EQ(slot.BltKeyed(50, 60, 0, 0, 2, 1), 0);
    EXPECT_EQ(slot.pixels, nullptr);
    EXPECT_EQ(Work(50, 60), 0x0F0F);
    EXPECT_EQ(Work(51, 60), 0x7777);
    ASSERT_EQ(slot.Lock(), 0);
    EXPECT_EQ(slot.BltOpaque(50, 61, 0, 0, 2, 1), 0);
    EXPECT_EQ(Work(51, 61), 0);
}

TEST_F(DisplayTest, BlitsThatCannotBeMadeAnswerMinusOneAndWriteNothing) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[4];
    ASSERT_EQ(slot.Create(8, 8, true), 0);
    Fill(slot, 0x00FF);
    ASSERT_EQ(sys::FillVideoSurface(RenderTarget, nullptr, 0x1111), 0);
    // Right and bottom are exclusive, on an 8 x 8 slot and a 1024 x 1024 target. Nothing is
    // clipped: 1020 + 8 = 1028 and 1017 + 8 = 1025 are refused whole, as are empty and reversed
    // rectangles. INT32_MAX + 1 would overflow, so the bounds check must not rely on that sum.
    struct Case {
        int dx, dy, l, t, r, b;
    } bad[] = {{0, 0, 0, 0, 9, 8},        {0, 0, -1, 0, 8, 8},   {0, 0, 4, 4, 4, 8},
               {0, 0, 5, 0, 4, 8},        {1020, 0, 0, 0, 8, 8}, {0, 1017, 0, 0, 8, 8},
               {-1, 0, 0, 0, 8, 8},       {0, -8, 0, 0, 8, 8},   {INT32_MAX, 0, 0, 0, 1, 1},
               {INT32_MIN, 0, 0, 0, 1, 1}};
    for (const Case& c : bad) {
        EXPECT_EQ(slot.BltKeyed(c.dx, c.dy, c.l, c.t, c.r, c.b), -1);
        EXPECT_EQ(slot.BltOpaque(c.dx, c.dy, c.l, c.t, c.r, c.b), -1);
    }
    // The render target locked for software drawing refuses blits.
    ASSERT_EQ(LockRenderTarget(), 0);
    EXPECT_EQ(slot.BltOpaque(0, 0, 0, 0, 8, 8), -1);
    ASSERT_EQ(UnlockRenderTarget(), 0);
    ASSERT_EQ(LockRenderTarget(), 0);
    for (int i = 0; i < 1024 * 1024; ++i) ASSERT_EQ(Video.RenderTargetPixels[i], 0x1111) << i;
    ASSERT_EQ(UnlockRenderTarget(), 0);
    // Exactly at the far corner fits.
    EXPECT_EQ(slot.BltOpaque(1016, 1016, 0, 0, 8, 8), 0);
    EXPECT_EQ(Work(1023, 1023), 0x00FF);
}

TEST_F(DisplayTest, StillDrawingIsRetried) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[5];
    ASSERT_EQ(slot.Create(1, 1, true), 0);
    Fill(slot, 0x4242);
    // The blit is repeated while the surface reports that it is still drawing, here five times
    // before it succeeds. A different error, such as a lost surface, ends it with -1.
    sys::NullVideoInjectFault(sys::VideoFault::StillDrawing, sys::kVideoErrStillDrawing, 5);
    EXPECT_EQ(slot.BltKeyed(3, 3, 0, 0, 1, 1), 0);
    EXPECT_EQ(Work(3, 3), 0x4242);
    sys::NullVideoInjectFault(sys::VideoFault::StillDrawing, sys::kVideoErrSurfaceLost, 1);
    EXPECT_EQ(slot.BltKeyed(3, 3, 0, 0, 1, 1), -1);
}

// A blit said to be hidden must leave the work surface as it was; the cases that are not hidden
// for an open cell do draw. Cells are 16 pixels wide.
TEST_F(DisplayTest, HiddenUnderHoldsOnlyWhereTheCoveredBlitDrawsNothing) {
    ASSERT_EQ(Start(), 0);
    SurfaceSlot& slot = SurfaceTable[7];
    ASSERT_EQ(slot.Create(40, 20, true), 0);
    Fill(slot, 0x3333);
    // Rows 100..149 cover cells 2..6 (pixels 32..111), but row 120 leaves cell 6 open.
    std::vector<uint64_t> cells(1024, 0);
    // Bit n of a row stands for pixels 16n to 16n + 15. 0x7C sets bits 2 to 6, and 0x3C leaves out
    // bit 6, which is pixels 96 to 111.
    for (int y = 100; y < 150; ++y) cells[y] = 0x7C;
    cells[120] = 0x3C;
    std::vector<uint16_t> runs(1024);
    sys::SummariseCoverRows(cells.data(), 0, 1024, runs.data());
    // From x = 80 the 40 columns reach 119, into open cell 7, so the blit shows. At (72, 110) the
    // columns end at 111, but rows 110 to 129 include row 120 with its open cell 6. A blit at y =
    // 100 has rows 100 to 119 and stops just short of it.
    struct Case {
        const char* what;
        int dx, dy, l, t, r, b;
        bool locked, hidden, draws;
    } cases[] = {
        {"in covered cells", 32, 100, 0, 0, 40, 20, false, true, false},
        {"ending inside a covered cell", 40, 100, 0, 0, 40, 20, false, true, false},
        {"a part of the slot in the last covered rows", 32, 140, 5, 3, 35, 13, false, true, false},
        {"reaching an open cell", 80, 100, 0, 0, 40, 20, false, false, true},
        {"starting in an open cell", 20, 100, 0, 0, 40, 20, false, false, true},
        {"over the row with an open cell", 72, 110, 0, 0, 40, 20, false, false, true},
        {"past the covered rows", 32, 140, 0, 0, 40, 20, false, false, true},
        {"the slot locked, which the blit unlocks", 32, 100, 0, 0, 40, 20, true, false, false},
        {"an empty rectangle", 32, 100, 0, 0, 0, 20, false, false, false},
        {"past the work surface", 1000, 100, 0, 0, 40, 20, false, false, false},
        {"left of the work surface", -8, 100, 0, 0, 40, 20, false, false, false},
    };
    for (const Case& c : cases) {
        // The row summary is optional, and the answers have to be the same with and without it.
        for (bool summarised : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (summarised ? ", summarised" : ""));
            const sys::VideoCover cover{cells.data(), summarised ? runs.data() : nullptr};
            ASSERT_EQ(sys::FillVideoSurface(RenderTarget, nullptr, 0x1111), 0);
            if (c.locked) {
                ASSERT_EQ(slot.Lock(), 0);
            }
            // A locked slot is not called hidden even under full cover, because a caller that
            // skipped the blit would also skip the unlock that comes with it.
            EXPECT_EQ(slot.HiddenUnder(c.dx, c.dy, c.l, c.t, c.r, c.b, cover), c.hidden);
            slot.BltKeyedUncovered(c.dx, c.dy, c.l, c.t, c.r, c.b, cover);
            EXPECT_EQ(slot.pixels, nullptr);
            ASSERT_EQ(LockRenderTarget(), 0);
            const int changed = static_cast<int>(
                std::count_if(Video.RenderTargetPixels, Video.RenderTargetPixels + 1024 * 1024,
                              [](uint16_t v) { return v != 0x1111; }));
            ASSERT_EQ(UnlockRenderTarget(), 0);
            EXPECT_EQ(changed > 0, c.draws) << changed;
        }
    }
    // A cover without cells hides nothing, and a slot without a surface is not called hidden
    // either.
    EXPECT_FALSE(slot.HiddenUnder(32, 100, 0, 0, 40, 20, sys::VideoCover{}));
    SurfaceSlot empty;
    EXPECT_FALSE(empty.HiddenUnder(32, 100, 0, 0, 40, 20, sys::VideoCover{cells.data(), nullptr}));
}

TEST_F(DisplayTest, ReleaseEmptiesTheSlotAndShutdownReleasesEverySlot) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(SurfaceTable[6].Create(4, 4, true), 0);
    ASSERT_EQ(SurfaceTable[6].Lock(), 0);
    SurfaceTable[6].Release();
    EXPECT_EQ(SurfaceTable[6].surface, nullptr);
    EXPECT_EQ(SurfaceTable[6].pixels, nullptr);
    ASSERT_EQ(SurfaceTable[6].Create(4, 4, true), 0);
    ASSERT_EQ(BackgroundSurface.Create(640, 480, true), 0);
    {
        SurfaceSlot local;
        ASSERT_EQ(local.Create(4, 4, false), 0);
        ASSERT_EQ(local.Lock(), 0);
    }  // the destructor unlocks and releases
    // Three remain: the render target, slot 6 and the background. The local slot's surface is gone
    // although it was still locked at the end of its block.
    EXPECT_EQ(sys::NullVideoState().liveSurfaces, 3);
    ShutdownDisplay();
    EXPECT_EQ(sys::NullVideoState().liveSurfaces, 0);
    // These slots outlive the display, so shutdown has to clear their pointers too; otherwise they
    // would point at surfaces that no longer exist.
    EXPECT_EQ(SurfaceTable[6].surface, nullptr);
    EXPECT_EQ(BackgroundSurface.surface, nullptr);
    EXPECT_EQ(SurfaceTable[6].Create(4, 4, true), -1);  // no display any more
    EXPECT_EQ(BackgroundSurface.BltOpaque(0, 0, 0, 0, 1, 1), -1);
}

}  // namespace
