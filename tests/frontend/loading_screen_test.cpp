// The loading screen stepped by hand, and the gauge bars.
#include "frontend/loading_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "menu_fixture.h"
#include "qftool/image_writers.h"

using namespace menutest;

namespace {

// Drives the loading screen one call at a time and draws gauge bars into plain pixel buffers. The
// fixture fills the HUD sprite table with one-colour pictures, so a frame pointer or a single
// pixel tells which picture is shown. Start, Animate, SetProgress, Finish and Draw change one
// shared screen state, which the tests read back through State(), while the callback given to
// Start collects event codes in Events. The gauge tests need no fixture: they build a bar in their
// own buffer, then compare its columns with the colour table.
constexpr int kRunner = 202, kLogo = 218, kHenRun = 219, kHenJump = 231, kEgg = 239;

std::vector<int> Events;
// Given to Start as the event callback. It receives nothing but the code, so the list it appends
// to is a global, emptied in SetUp.
void Record(int code) {
    Events.push_back(code);
}

// An opaque picture of one colour.
std::vector<uint8_t> Spr(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    qftool::RgbaImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        image.rgba[i * 4] = r;
        image.rgba[i * 4 + 1] = g;
        image.rgba[i * 4 + 2] = b;
        image.rgba[i * 4 + 3] = 255;
    }
    qftool::SprOptions options;
    options.encoding = 3;
    return qftool::WriteSpr(image, options);
}

class LoadingScreenTest : public RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        // The sprite numbers follow on without gaps: 16 runner frames from 202 end before the logo
        // at 218, 12 running hens from 219 end before the jumps at 231, and 8 jumps end before the
        // eggs at 239.
        for (int i = 0; i < 16; ++i)
            GameplayAssets.HudSpriteTable[kRunner + i] = Spr(40, 60, 255, 0, 0);
        GameplayAssets.HudSpriteTable[kLogo] = Spr(160, 60, 0, 0, 255);
        for (int i = 0; i < 12; ++i)
            GameplayAssets.HudSpriteTable[kHenRun + i] = Spr(30, 30, 255, 255, 0);
        for (int i = 0; i < 8; ++i)
            GameplayAssets.HudSpriteTable[kHenJump + i] = Spr(30, 30, 255, 128, 0);
        // Egg k is green k x 24: each hatching frame shows.
        for (int i = 0; i < 10; ++i)
            GameplayAssets.HudSpriteTable[kEgg + i] =
                Spr(16, 20, 8, static_cast<uint8_t>(i * 24 + 8), 8);
        // Comes after the table is filled, and again in TearDown once the table is emptied, so the
        // frames match the table in both cases.
        MakeHudSpriteFrames();
        ResetMenuPictureSprite();
        Events.clear();
    }
    void TearDown() override {
        for (auto& entry : GameplayAssets.HudSpriteTable) entry.clear();
        MakeHudSpriteFrames();
        MenuPictureSprite = Sprite(0);
        RenderTargetFixture::TearDown();
    }
    static const LoadingScreen::Fields& S() { return LoadingScreen::State(); }
    static void Start(int w = 640, int h = 480) {
        LoadingScreen::Start(w, h, Table(), "LOADING", Record);
    }
    static int Count(int code) {
        int n = 0;
        for (int e : Events) n += e == code;
        return n;
    }
    // The tests compare the returned pointers, so the size that GetHudSprite also reports is
    // dropped.
    static SpriteFrame* Hud(int n) {
        int w = 0, h = 0;
        return GetHudSprite(n, &w, &h);
    }
};

TEST_F(LoadingScreenTest, StartLaysTheScreenOutForEitherWidth) {
    struct Case {
        int w, h, cells;
    };
    // The row has one cell per 20 pixels and one more: 640 / 20 + 1 = 33 and 800 / 20 + 1 = 41.
    for (const Case& c : {Case{640, 480, 33}, Case{800, 600, 41}}) {
        SCOPED_TRACE(c.w);
        Start(c.w, c.h);
        EXPECT_EQ(S().cellCount, c.cells);
        EXPECT_EQ(S().groundY, c.h - 215);
        EXPECT_EQ(S().frameCounter, 1);  // Start runs the first step
        EXPECT_EQ(S().runner.x, -320);
        EXPECT_EQ(S().runner.y, c.h - 215);
        EXPECT_EQ(S().hen.x, -120);
        EXPECT_EQ(S().hen.y, c.h - 255);
        EXPECT_EQ(S().hen.mirrored, 1);
        EXPECT_TRUE(S().runner.flags & 1);
        EXPECT_TRUE(S().hen.flags & 1);
        // The logo drops in, centred, towards y 10; the caption slides in from the left.
        EXPECT_EQ(S().logo.x, (c.w - 160) / 2);
        EXPECT_EQ(S().logo.targetY, 10);
        EXPECT_TRUE(S().logo.flags & 0x40);
        EXPECT_TRUE(S().caption.flags & 0x10);
        EXPECT_EQ(S().caption.y, 185);
        // Goes past cellCount, 33 or 41 here, so the unused cells must be zero as well.
        for (int i = 0; i < 48; ++i) EXPECT_EQ(S().cells[i], 0);
    }
}

TEST_F(LoadingScreenTest, OneLapOfRunnerAndHen) {
    Start();
    int shots = 0, jumps = 0;
    for (;;) {
        // The count that the coming Animate will work with. Start has already used count 1, so the
        // loop begins at 2 and the runner first moves at 3.
        const int count = S().frameCounter + 1;
        const int henX = S().hen.x, henY = S().hen.y, runnerX = S().runner.x;
        const bool jumping = S().jump != 0;
        LoadingScreen::Animate();
        // Within a lap x never shrinks, so a smaller x means the runner was put back at -320. The
        // checks below would not hold for that step, hence the break before them.
        if (S().runner.x < runnerX) break;  // the lap is over
        // The runner steps on every third count, the hen on even ones (faster while jumping).
        const bool runnerStep = count % 3 == 0;
        EXPECT_EQ(S().runner.x - runnerX, runnerStep ? 9 : 0) << count;
        if (runnerStep) {
            // runnerFrame is already one ahead of the picture on show: after the fifth step it is
            // 5 and the picture is kRunner + 4.
            EXPECT_EQ(S().runner.picture, Hud(kRunner + (S().runnerFrame - 1) % 16));
        }
        // jumping was read before the step, because the hen moves by the state it had then. On
        // count 36 the jump ends, yet the hen still covers 6 pixels.
        EXPECT_EQ(S().hen.x - henX, count % 2 != 0 ? 0 : (jumping ? 6 : 3)) << count;
        // Runner step 5 falls on count 15, an odd one, so the hen does not animate on it and
        // henFrame is still 0 when checked.
        if (runnerStep && S().runnerFrame == 5) {
            ++jumps;
            EXPECT_EQ(S().jump, 1);
            EXPECT_EQ(S().hen.y, henY - 8);
            EXPECT_EQ(S().henFrame, 0);
        }
        // The jump lasts seven runner steps, from 5 to 12. The 8 pixels taken off y at the start
        // are given back here, so the hen's height does not drift from lap to lap.
        if (runnerStep && S().runnerFrame == 12) {
            EXPECT_EQ(S().jump, 0);
            EXPECT_EQ(S().hen.y, henY + 8);
            EXPECT_EQ(S().henFrame, 5);
        }
        if (S().jump && count % 2 == 0 && S().henFrame > 0) {
            EXPECT_EQ(S().hen.picture, Hud(kHenJump + kHenJumpFrames[S().henFrame - 1]));
        }
        // The landing step is left out: henFrame has just been set to 5 there and does not yet
        // match the picture on show.
        if (!S().jump && count % 2 == 0 && !(runnerStep && S().runnerFrame == 12)) {
            EXPECT_EQ(S().hen.picture, Hud(kHenRun + (S().henFrame - 1) % 12));
        }
    }
    shots = Count(kLoadingEventShot);
    // Back at the start after passing 200 pixels beyond the right edge: 129 steps of 9, the
    // shot at steps 5, 21, .., 117.
    EXPECT_EQ(S().runner.x, -320);
    EXPECT_EQ(S().hen.x, -120);
    EXPECT_TRUE(S().runner.flags & 1);
    // Shots are counted from the callback and jumps from the state, so this ties the two together:
    // one shot for each jump.
    EXPECT_EQ(shots, jumps);
    EXPECT_EQ(jumps, 8);
    EXPECT_EQ(Count(kLoadingEventDone), 0);
}

TEST_F(LoadingScreenTest, FinishEndsTheLapThenEverythingLeavesThenDoneOnEveryStep) {
    Start();
    // Counts 2 to 101 hold 33 multiples of 3, so the runner stands at -320 + 33 * 9 = -23 when
    // Finish is called and needs 96 more steps to pass 840.
    for (int i = 0; i < 100; ++i) LoadingScreen::Animate();
    LoadingScreen::Finish();
    EXPECT_EQ(S().finishing, 1);
    int steps = 0;
    // The runner still runs to the end of its lap, a step on every count now.
    while (S().runner.flags & 1) {
        const int x = S().runner.x;
        LoadingScreen::Animate();
        // Bounds the loop, so a runner that never leaves fails the test instead of hanging it. The
        // same counter goes on in the second loop.
        ASSERT_LT(++steps, 200);
        // The step that ends the lap clears the flag, and x has no expected value then.
        if (S().runner.flags & 1) {
            EXPECT_EQ(S().runner.x, x + 9);
        }
        EXPECT_EQ(Count(kLoadingEventDone), 0);
    }
    EXPECT_FALSE(S().hen.flags & 1);
    EXPECT_TRUE(S().caption.flags & 0x100);
    const int shotsAtEnd = Count(kLoadingEventShot);
    while (Count(kLoadingEventDone) == 0) {
        LoadingScreen::Animate();
        ASSERT_LT(++steps, 600);
    }
    EXPECT_FALSE(S().caption.flags & 1);
    for (int i = 0; i < 5; ++i) LoadingScreen::Animate();
    // One event from the step that ended the loop above and five from the extra steps.
    EXPECT_EQ(Count(kLoadingEventDone), 6);
    EXPECT_EQ(Count(kLoadingEventShot), shotsAtEnd);  // no shots while the runner is away
}

TEST_F(LoadingScreenTest, ProgressHatchesEggsAndTheRowSinksAfterTheEnd) {
    Start();
    LoadingScreen::SetProgress(50);
    // 50 percent of 33 cells is 16.5, cut to 16, so cells 0 to 15 start hatching.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(S().cells[i], i < 16 ? 1 : 0) << i;
    LoadingScreen::SetProgress(101);  // ignored
    EXPECT_EQ(S().progress, 50);
    EXPECT_EQ(S().cells[20], 0);
    LoadingScreen::SetProgress(-5);
    LoadingScreen::SetProgress(10);  // smaller: nothing un-hatches
    EXPECT_EQ(S().cells[15], 1);
    // Frames advance on even counts, up to the last.
    for (int i = 0; i < 40; ++i) LoadingScreen::Animate();
    // Forty steps hold 20 even counts, more than the eight needed to go from frame 1 to the last
    // one, 9. A cell still at 0 does not advance.
    EXPECT_EQ(S().cells[0], 9);
    EXPECT_EQ(S().cells[16], 0);
    LoadingScreen::Draw();
    const int rowY = S().groundY + 184 + 5;
    // Both points lie 5 pixels inside a 16 x 20 egg. Cell 3 shows frame 9 with green 224, cell 20
    // is unhatched and shows green 8.
    const uint16_t hatched = At(20 * 3 + 5, rowY), fresh = At(20 * 20 + 5, rowY);
    EXPECT_NE(hatched, kBackground);
    EXPECT_NE(fresh, kBackground);
    EXPECT_NE(hatched, fresh);
    LoadingScreen::SetProgress(100);
    EXPECT_EQ(S().cells[32], 1);
    // After the end the row sinks by 3 a frame, to 64 at most.
    LoadingScreen::Finish();
    for (int i = 0; i < 400 && (S().runner.flags & 1); ++i) LoadingScreen::Animate();
    // The row sinks in Draw, not in Animate, so frames have to be drawn here.
    for (int i = 0; i < 30; ++i) LoadingScreen::Draw();
    // The limit is tested before the 3 is added: 21 frames give 63, still below 64, and the next
    // one makes it 66, where it stays.
    EXPECT_EQ(S().drop, 66);
}

// --- Gauge bars -----------------------------------------------------------------------------

struct Bar {
    int w, h;
    std::vector<uint16_t> pixels;
    // Fill takes just a percentage and draws into the buffer handed to Build, so pixels must not
    // be resized between the two calls.
    GaugeBar bar;
    // The buffer holds two header words, then the inner area with a one-pixel frame on all sides.
    // The 0xAAAA filling shows up wherever Build leaves a pixel unwritten.
    Bar(int width, int height)
        : w(width), h(height), pixels(2 + static_cast<size_t>(width + 2) * (height + 2), 0xAAAA) {}
    uint16_t At(int x, int y) const { return pixels[2 + static_cast<size_t>(y) * (w + 2) + x]; }
    // Inner column j of inner row r.
    uint16_t Inner(int j, int r = 0) const { return At(j + 1, r + 1); }
    // Looks at the first inner row alone; the fill test checks that the other rows are equal to
    // it.
    int Coloured() const {
        int n = 0;
        for (int j = 0; j < w; ++j) n += Inner(j) != kGaugeEmptyPixel;
        return n;
    }
};

TEST(GaugeBarTest, BuildWritesTheHeaderAndTheRainbow) {
    Bar b(100, 2);
    b.bar.Build(100, 2, b.pixels.data(), 100);
    EXPECT_EQ(b.pixels[0], 102);
    EXPECT_EQ(b.pixels[1], 4);
    EXPECT_EQ(b.bar.lastColourIndex, 98);
    for (int i = 0; i < kGaugeColourCount; ++i) {
        uint16_t expected = 0;
        // The hue sits above the low 16 bits and the two low bytes are 100 each. Entry 0 has hue 2
        // and entry 98 has hue 198.
        HsvToRgb565(static_cast<uint32_t>(2 + 2 * i) << 16 | 0x6464, &expected);
        EXPECT_EQ(b.bar.colourTable[i], expected) << i;
    }
    EXPECT_EQ(b.bar.colourTable[99], 0);
}

TEST(GaugeBarTest, FillColoursUpToTheLevelForEveryBarSize) {
    // The 100 x 2 bar returns after the 160 x 4 one, so anything carried over from an earlier
    // build would show.
    const int sizes[][2] = {{100, 2}, {100, 2}, {160, 4}, {100, 2}, {60, 2}};
    for (const auto& size : sizes) {
        for (int percent : {100, 50, 10, 1}) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " at " << percent);
            Bar b(size[0], size[1]);
            b.bar.Build(b.w, b.h, b.pixels.data(), percent);
            // The frame.
            for (int x = 0; x < b.w + 2; ++x) {
                EXPECT_EQ(b.At(x, 0), kGaugeFramePixel);
                EXPECT_EQ(b.At(x, b.h + 1), kGaugeFramePixel);
            }
            for (int y = 0; y < b.h + 2; ++y) {
                EXPECT_EQ(b.At(0, y), kGaugeFramePixel);
                EXPECT_EQ(b.At(b.w + 1, y), kGaugeFramePixel);
            }
            const int n = b.w * percent / 100;
            // Columns 0..n are coloured (all of them when full), none when n is 0.
            const int coloured = n == 0 ? 0 : std::min(n + 1, b.w);
            EXPECT_EQ(b.Coloured(), coloured);
            for (int r = 0; r < b.h; ++r)
                for (int j = 0; j < b.w; ++j) EXPECT_EQ(b.Inner(j, r), b.Inner(j, 0));
            if (coloured > 0) {
                // Red first; the last coloured column has the hue of the level.
                EXPECT_TRUE(b.Inner(0) == b.bar.colourTable[0] ||
                            b.Inner(0) == b.bar.colourTable[1]);
                const uint16_t last = b.Inner(coloured - 1);
                // For 100 columns at 50 percent n is 50 and 98 * 50 * 51 / 5000 gives entry 49.
                // One entry of difference either way is accepted for rounding. n cannot be 0 here,
                // as coloured would be 0 too.
                const int wanted = coloured == b.w ? 98 : 98 * percent * (n + 1) / (100 * n);
                EXPECT_TRUE(last == b.bar.colourTable[wanted] ||
                            last == b.bar.colourTable[std::max(0, wanted - 1)] ||
                            last == b.bar.colourTable[std::min(98, wanted + 1)])
                    << last;
            }
        }
    }
}

TEST(GaugeBarTest, AnyPercentageDrawsWithinTheBar) {
    for (int percent : {0, -1, -100, INT_MIN, 101, 150, 1000, INT_MAX}) {
        SCOPED_TRACE(percent);
        for (int w : {60, 100, 160}) {
            Bar b(w, 2);
            b.bar.Build(w, 2, b.pixels.data(), percent);
            // Levels below 0 draw as empty and levels above 100 as full. INT_MAX times the width
            // does not fit an int, so the limit has to apply before any multiplication.
            EXPECT_EQ(b.Coloured(), percent > 100 ? w : 0);
            if (percent > 100) {
                EXPECT_TRUE(b.Inner(0) == b.bar.colourTable[0] ||
                            b.Inner(0) == b.bar.colourTable[1]);
            }
            b.bar.Fill(1);
            // Below 100 / w percent no column is full: the bar shows empty.
            EXPECT_EQ(b.Coloured(), w >= 100 ? 2 : 0);
        }
    }
}

}  // namespace
