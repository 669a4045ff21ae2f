#include "game/scene_effects.h"

#include <climits>
#include <cmath>
#include <tuple>
#include <vector>

#include "graphics/frame_table.h"
#include "scene_fixture.h"

namespace {

constexpr int kSnowFrameSlot = 40;
constexpr int kFlakeSize = 4;
constexpr int kFlakeSurface = 200;
// A hotspot and an offset that move the flake's screen point on both axes.
constexpr int kHotX = 3, kHotY = -2, kShiftX = -1, kShiftY = 2;
constexpr int kHiddenX = 100000;  // tenths: a flake parked out of sight

// What a caller can read of the snow sprite once the flakes are drawn.
auto SpriteState(const Sprite& s) {
    return std::make_tuple(s.frame, s.visible, s.dstX, s.dstY, s.srcX, s.srcY, s.clipWidth,
                           s.clipHeight, s.width, s.height, s.parallaxScale, s.screenX, s.screenY,
                           s.hotspotX, s.hotspotY, s.depth, s.lastDecodedFrame);
}

std::vector<uint16_t> WorkSurface() {
    const bool locked = Video.RenderTargetPixels != nullptr;
    if (!locked) LockRenderTarget();
    std::vector<uint16_t> pixels(Video.RenderTargetPixels, Video.RenderTargetPixels + 1024 * 1024);
    if (!locked) UnlockRenderTarget();
    return pixels;
}

class SnowTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        AddFrame(kSnowFrameSlot, 0xFFFF, kFlakeSize, kFlakeSize);
        FrameStore.FrameHotspotX[kSnowFrameSlot] = kHotX;
        FrameStore.FrameHotspotY[kSnowFrameSlot] = kHotY;
        FrameStore.FrameShiftX[kSnowFrameSlot] = kShiftX;
        FrameStore.FrameShiftY[kSnowFrameSlot] = kShiftY;
        qftool::PutSceneElement(0, 0, kSnowFrameSlot, kActionFly, 50, 0, 0, kFlakeSurface, 16,
                                true);
        SceneEffects.SnowSpriteSlot = 0;
        SceneEffects.SnowSpriteFrame = kSnowFrameSlot;
        StepClocks.WorldFrozen = 1;  // the flakes stay where the test puts them
    }
    void TearDown() override {
        StepClocks.WorldFrozen = 0;
        FrameStore.FrameHotspotX[kSnowFrameSlot] = FrameStore.FrameHotspotY[kSnowFrameSlot] = 0;
        FrameStore.FrameShiftX[kSnowFrameSlot] = FrameStore.FrameShiftY[kSnowFrameSlot] = 0;
        SceneTest::TearDown();
    }
};

enum class Edge { Left, Right, Top, Bottom };

double ParallaxScale(int depth) {
    return (100 - depth) / 200.0 + 0.2;
}

// The world point where a flake's screen point crosses the edge, by the parallax placing.
double EdgeWorld(Edge edge, int depth) {
    const double s = ParallaxScale(depth);
    switch (edge) {
        case Edge::Left:
            return CameraPosition.CameraX +
                   (-kFlakeSize - (Startup.ScreenWidth / 2 - kHotX + kShiftX)) / s;
        case Edge::Right:
            return CameraPosition.CameraX +
                   (Startup.ScreenWidth - (Startup.ScreenWidth / 2 - kHotX + kShiftX)) / s;
        case Edge::Top:
            return CameraPosition.CameraY +
                   (-kFlakeSize - (Startup.ScreenHeight / 2 - kHotY + kShiftY)) / s;
        case Edge::Bottom:
            return CameraPosition.CameraY +
                   (Startup.ScreenHeight - (Startup.ScreenHeight / 2 - kHotY + kShiftY)) / s;
    }
    return 0;
}

// The flakes of a case: the first and the last on or off the screen, between them a scan
// across the edge by single world units, well past the skipping's slack on both sides (tenths
// of either sign, each flake 5 pixels on along the edge from the one before, so that every one
// shows), and flakes at the ends of the int range.
std::vector<SnowFlake> EdgeFlakes(Edge edge, int depth, bool firstOn, bool lastOn) {
    std::vector<SnowFlake> flakes;
    auto add = [&](int x, int y) {
        SnowFlake f;
        f.x = x;
        f.y = y;
        flakes.push_back(f);
    };
    const int midX = CameraPosition.CameraX * 10, midY = CameraPosition.CameraY;  // on the screen
    add(firstOn ? midX : kHiddenX, midY);
    const bool across = edge == Edge::Left || edge == Edge::Right;
    const int at = static_cast<int>(std::lround(EdgeWorld(edge, depth)));
    const int along = static_cast<int>(std::ceil(5.0 / ParallaxScale(depth)));
    for (int d = -40; d <= 40; ++d) {
        const int w = at + d;
        if (across)
            add(w * 10 + (w < 0 ? -7 : 7), midY + d * along);
        else
            add(midX + d * along * 10, w);
    }
    add(INT_MIN, midY);
    add(INT_MAX, INT_MAX);
    add(midX, INT_MIN);
    add(kHiddenX, midY);
    if (lastOn)
        add(midX + 30, midY + 5);
    else
        add(kHiddenX, midY);
    return flakes;
}

TEST_F(SnowTest, SkippingFlakesOffTheScreenDrawsAndLeavesTheSpriteAsPlacingEveryOne) {
    struct Case {
        int cameraX, cameraY, width, height, plane;
        Edge edge;
        bool firstOn, lastOn;
    };
    std::vector<Case> cases;
    // Odd sizes halve with a remainder; the cameras put the edges at odd world points.
    const int views[][4] = {{137, -53, 640, 480}, {-1001, 777, 639, 479}};
    for (const auto& v : views)
        for (int plane = 0; plane < kSnowPlaneCount; ++plane)
            for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom})
                for (const bool firstOn : {false, true})
                    for (const bool lastOn : {false, true})
                        cases.push_back({v[0], v[1], v[2], v[3], plane, edge, firstOn, lastOn});
    Sprite& sprite = *Sprites.SpriteTable[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.width << " plane " << c.plane << " edge "
                                        << static_cast<int>(c.edge) << " first on " << c.firstOn
                                        << " last on " << c.lastOn);
        CameraPosition.CameraX = c.cameraX;
        CameraPosition.CameraY = c.cameraY;
        Startup.ScreenWidth = c.width;
        Startup.ScreenHeight = c.height;
        const int depth = SnowDepth[c.plane];
        const std::vector<SnowFlake> flakes = EdgeFlakes(c.edge, depth, c.firstOn, c.lastOn);
        ASSERT_LE(flakes.size(), static_cast<size_t>(kSnowFlakeMax));

        // Placing every flake, as the plane was drawn before.
        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(0x0001);
        UnlockRenderTarget();
        int shown = 0;
        for (const SnowFlake& f : flakes) {
            sprite.Place(f.x / 10, f.y, depth, FrameStore.FrameTable[kSnowFrameSlot],
                         kSnowFrameSlot, false);
            if (!sprite.visible) continue;
            sprite.Draw();
            ++shown;
        }
        const auto wantState = SpriteState(sprite);
        const std::vector<uint16_t> want = WorkSurface();
        // The scan crosses the edge: some flakes of it show, some do not.
        EXPECT_GT(shown, 1 + c.firstOn + c.lastOn);
        EXPECT_LT(shown, 80);

        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(0x0001);
        UnlockRenderTarget();
        sprite.Place(0, 0, 50, nullptr, -1, false);
        SnowPlane& p = SceneEffects.SnowPlanes[c.plane];
        p.flakes = static_cast<int>(flakes.size());
        std::copy(flakes.begin(), flakes.end(), p.flake.begin());
        DrawSnowPlane(c.plane);
        EXPECT_TRUE(WorkSurface() == want);
        EXPECT_TRUE(SpriteState(sprite) == wantState);
    }
}

}  // namespace
