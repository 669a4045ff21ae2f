/*
 * Checks the background surface on the null video back end: picture loads, the saved copy, the
 * refill after a display is recreated and the cross-fade at level start. Tests fill the surface
 * with a marker colour, call one background function and compare the pixels afterwards. Colour 1
 * is what a load leaves when it finds no usable picture, so it separates a reload from a restored
 * copy. The application state selects which picture or copy is used, and the tests share it, the
 * display and the saved copy as globals.
 */
#include "game/background.h"

#include <filesystem>
#include <fstream>

#include "../common/io_fixture.h"
#include "game/app_state.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "graphics/display.h"
#include "graphics/pixel_kernels.h"
#include "graphics/surface_slot.h"
#include "level/level_loader.h"
#include "platform/setup_state.h"
#include "qftool/image_writers.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

// Gives each test a centred 640 by 480 view, a background filled with 0 and no open archive. A
// failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the surface
// being there.
class BackgroundTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        sys::NullVideoReset();
        ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
        ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
        Startup.ScreenWidth = 640;
        Startup.ScreenHeight = 480;
        Video.ViewOffsetX = 192;
        Video.ViewOffsetY = 272;
        ASSERT_EQ(BackgroundSurface.Create(640, 480, true), 0);
        sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0);
        App.AppState = kStateBossKey;
        Startup.GlobalPak = -1;
    }
    void TearDown() override {
        // The fade test returns with the render target still locked, so the lock is dropped here
        // before the display goes.
        UnlockRenderTarget();
        BackgroundSurface.Release();
        ShutdownDisplay();
        sys::NullVideoReset();
        ResetLogicStepState();
        // These globals outlive the fixture; a test that changed them would otherwise alter the
        // next one.
        SceneEffects.LevelStartFadeTicks = 0;
        Startup.InitialDisplayDone = 0;
        IoFixture::TearDown();
    }
    // Returns the pixels without row padding, so (x, y) is at y * 640 + x. It needs a surface of
    // at least 640 by 480, and it uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    static std::vector<uint16_t> Surface() {
        EXPECT_EQ(BackgroundSurface.Lock(), 0);
        std::vector<uint16_t> out;
        // Copies row by row because pitch may be wider than the 640 visible pixels.
        for (int y = 0; y < 480; ++y)
            out.insert(
                out.end(),
                BackgroundSurface.pixels + static_cast<size_t>(y) * BackgroundSurface.pitch,
                BackgroundSurface.pixels + static_cast<size_t>(y) * BackgroundSurface.pitch + 640);
        BackgroundSurface.Unlock();
        return out;
    }
    // The file name stays the same whatever the size, which lets a test put a picture of the wrong
    // size where the loader looks for it.
    void WriteBoss(int w, int h, uint16_t colour) {
        std::vector<uint16_t> px(static_cast<size_t>(w) * h, colour);
        const qftool::RgbaImage image = qftool::FromRgb565(w, h, px.data());
        const std::vector<uint8_t> bmp = qftool::WriteBmp(image, false);
        Write("BOSS640.PIC", std::string(bmp.begin(), bmp.end()));
    }
};

bool All(const std::vector<uint16_t>& v, uint16_t value) {
    for (uint16_t p : v)
        if (p != value) return false;
    return true;
}

TEST_F(BackgroundTest, MissingOrBadBossPictureFillsWithColourOne) {
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 1));
    WriteBoss(800, 600, 0xF800);  // the wrong size for this screen
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 1));
    Write("BOSS640.PIC", "BM garbage");
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 1));
    // The busy mark must be cleared on the failing paths too.
    EXPECT_EQ(Rendering.BackgroundBusy, 0);
}

TEST_F(BackgroundTest, BossPictureLoadsWithoutTheColourKey) {
    WriteBoss(640, 480, 0x0000);  // all black: would be transparent
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 1));
    // A second picture of the same size and format shows that such a file does load, so the 1
    // above is black moved off the key value 0 and not the fill for a missing picture.
    WriteBoss(640, 480, 0x07E0);
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 0x07E0));
}

TEST_F(BackgroundTest, MenuPictureMissingFromTheArchiveFillsWithOne) {
    App.AppState = kStateMainMenu;
    LoadBackgroundPicture();  // no global archive open
    EXPECT_TRUE(All(Surface(), 1));
}

TEST_F(BackgroundTest, AFailedLockSkipsTheLoad) {
    // 0x1234 is neither the 0 from SetUp nor the fill colour 1, so any write by the load would
    // show.
    sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0x1234);
    // The final 1 limits the fault to one lock: the load uses it up, and the lock inside Surface
    // succeeds again.
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    LoadBackgroundPicture();
    EXPECT_TRUE(All(Surface(), 0x1234));
}

TEST_F(BackgroundTest, SaveRestoreAndRestoreWithoutACopy) {
    sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0x4321);
    EXPECT_FALSE(HasSavedBackground());
    SaveBackground();
    EXPECT_TRUE(HasSavedBackground());
    // Wipes the surface so that 0x4321 can only come back from the saved copy. The restore also
    // uses that copy up.
    ClearBackground();
    EXPECT_TRUE(All(Surface(), 0));
    RestoreBackground();
    EXPECT_TRUE(All(Surface(), 0x4321));
    EXPECT_FALSE(HasSavedBackground());
    // A second restore finds no copy: the picture is loaded again (here: none, colour 1).
    RestoreBackground();
    EXPECT_TRUE(All(Surface(), 1));
    FillBackgroundWithKey();
    EXPECT_TRUE(All(Surface(), 1));
}

TEST_F(BackgroundTest, RestoreCopiesOnlyWhatFitsASmallerSurface) {
    sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0x4321);
    SaveBackground();
    BackgroundSurface.Release();
    ASSERT_EQ(BackgroundSurface.Create(320, 200, true), 0);
    RestoreBackground();
    ASSERT_EQ(BackgroundSurface.Lock(), 0);
    // Index 199 * pitch + 319 is the bottom right pixel of the smaller surface, the last one that
    // the 640 by 480 copy can fill. Surface is no use here, as it reads 480 rows of 640.
    EXPECT_EQ(BackgroundSurface.pixels[199 * BackgroundSurface.pitch + 319], 0x4321);
    BackgroundSurface.Unlock();
}

TEST_F(BackgroundTest, DisplayRecreationRefillsTheBackgroundByState) {
    Startup.InitialDisplayDone = 1;
    LevelLoader.LevelSurfacesReady = 0;
    // In the panels a saved copy comes back.
    App.AppState = kStateLevelPanels;
    sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0x4321);
    SaveBackground();
    OnDisplayRecreated();
    EXPECT_TRUE(All(Surface(), 0x4321));
    // Again without a copy, and in any other state: the picture (none here: colour 1).
    OnDisplayRecreated();
    EXPECT_TRUE(All(Surface(), 1));
    // Outside the panels a saved copy must be ignored: the surface becomes 1 although 0x4321 was
    // saved just before.
    App.AppState = kStateBossKey;
    sys::FillVideoSurface(BackgroundSurface.surface, nullptr, 0x4321);
    SaveBackground();
    OnDisplayRecreated();
    EXPECT_TRUE(All(Surface(), 1));
    // Also uses the copy up, as SaveRestoreAndRestoreWithoutACopy expects none when it starts.
    RestoreBackground();  // the copy is still there for the panels
    // Before the first display is done, nothing is made.
    Startup.InitialDisplayDone = 0;
    BackgroundSurface.Release();
    OnDisplayRecreated();
    EXPECT_EQ(BackgroundSurface.surface, nullptr);
}

TEST_F(BackgroundTest, LevelStartFadeShowsThePictureThenCrossFadesIntoTheLevel) {
    App.AppState = kStatePlaying;  // the menu picture: none here, so colour 1
    // The 38 ticks are five picture frames plus 33 fade steps at one tick a frame, so the 40
    // frames below run two past the end.
    SceneEffects.LevelStartFadeTicks = 38;
    // Stays locked for the whole run, since both lambdas go through RenderTargetPixels.
    ASSERT_EQ(LockRenderTarget(), 0);
    // Samples one pixel, (10, 10) of the view, which is (202, 282) in the render target.
    const auto view = [] {
        return Video.RenderTargetPixels[static_cast<size_t>(Video.ViewOffsetY + 10) *
                                            Video.RenderTargetPitch +
                                        Video.ViewOffsetX + 10];
    };
    auto drawLevel = [] {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                Video.RenderTargetPixels[static_cast<size_t>(Video.ViewOffsetY + y) *
                                             Video.RenderTargetPitch +
                                         Video.ViewOffsetX + x] = 0xFFFF;
    };
    std::vector<uint16_t> seen;
    for (int frame = 0; frame < 40; ++frame) {
        // The fade writes its result over the render target, so the white level is drawn afresh
        // each frame, as a running game would do.
        drawLevel();
        UpdateLevelStartFade();
        seen.push_back(view());
    }
    EXPECT_EQ(SceneEffects.LevelStartFadeTicks.load(), 0);
    // Five frames of the picture, then 33 fade steps towards the captured level.
    for (int f = 0; f < 5; ++f) EXPECT_EQ(seen[f], 1) << f;
    // Frames 5 to 36 are the 32 steps that change the pixel. Frame 37 is the 33rd step and already
    // white, so the loop stops before it.
    for (size_t f = 5; f < 37; ++f)
        EXPECT_NE(seen[f], seen[f - 1]) << f;  // black to white: 32 steps
    EXPECT_EQ(seen[36], 0xFFFF);
    EXPECT_EQ(seen[39], 0xFFFF);  // the fade is over: the level as drawn
}

}  // namespace
