// The star trail of the sample's level 8: its balloon's STARS command restarts star field 0,
// the trail is drawn over the scene, stays put on the scene while the camera scrolls and dies
// out after its path's end.
#include <algorithm>
#include <vector>

#include "data/sample_play_fixture.h"
#include "game/star_fields.h"
#include "graphics/display.h"
#include "level/elements.h"

namespace {

// What the last frame's star drawing changed in the work surface.
struct TrailFrame {
    int changed = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
TrailFrame LastTrail;
std::vector<uint16_t> Before;

// The render callback's star drawing, with what it changed recorded.
void DrawStarFieldsObserved() {
    const size_t n = static_cast<size_t>(Video.RenderTargetPitch) * Video.WorkHeight;
    if (Video.RenderTargetPixels != nullptr)
        Before.assign(Video.RenderTargetPixels, Video.RenderTargetPixels + n);
    for (StarField& field : StarFieldSet.StarFields)
        field.StarFieldDraw(Video.RenderTargetPitch, Video.RenderTargetPixels);
    if (Video.RenderTargetPixels == nullptr) return;
    TrailFrame t;
    t.x0 = Video.RenderTargetPitch;
    t.y0 = Video.WorkHeight;
    for (size_t i = 0; i < n; ++i) {
        if (Video.RenderTargetPixels[i] == Before[i]) continue;
        const int x =
            static_cast<int>(i % static_cast<size_t>(Video.RenderTargetPitch)) - Video.ViewOffsetX;
        const int y =
            static_cast<int>(i / static_cast<size_t>(Video.RenderTargetPitch)) - Video.ViewOffsetY;
        t.changed += 1;
        t.x0 = std::min(t.x0, x);
        t.y0 = std::min(t.y0, y);
        t.x1 = std::max(t.x1, x);
        t.y1 = std::max(t.y1, y);
    }
    LastTrail = t;
}

class SampleStarTrailTest : public SamplePlayTest {
protected:
    void TearDown() override {
        RenderCalls = DefaultRenderFrameCalls();
        for (StarField& f : StarFieldSet.StarFields) f.playing = 0;
        SamplePlayTest::TearDown();
    }
    static int Camera() {
        return static_cast<int>(LayerTables.LevelLayers[LayerTables.MainLayer].scrollX / 10.0f);
    }
};

// Start-up loads the five paths and ten sparkles of the sample without an I/O error or a
// refusal: every path plays, every frame has a picture.
TEST_F(SampleStarTrailTest, StartUpLoadsEveryPathAndFrameOfTheSampleWithoutARefusal) {
    testing::internal::CaptureStderr();
    InitStarFields();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("refused"), std::string::npos) << said;
    EXPECT_TRUE(IoRecorder::reports.empty());
    for (const StarField& field : StarFieldSet.StarFields) {
        EXPECT_GE(field.pathLength, 1);
        EXPECT_LE(field.pathLength, kStarPathMaxPoints);
        for (const auto& frame : field.frames) {
            EXPECT_GT(frame[0], 0) << "width";
            EXPECT_GT(frame[1], 0) << "height";
        }
    }
}

TEST_F(SampleStarTrailTest, TheShotBalloonStartsATrailThatStaysOnTheSceneAndDiesOut) {
    InitStarFields();  // as start-up does, from the sample's global archive
    StartSampleLevel("level08", 8, 0);
    KeepTargetsListed();
    RenderCalls.drawStarFields = DrawStarFieldsObserved;
    StarField& field = StarFieldSet.StarFields[0];
    ASSERT_EQ(field.pathLength, 240);
    ASSERT_EQ(field.playing, 0);

    const int balloon = FindElementByName("BALLOON");
    ASSERT_GE(balloon, 0);
    // The elements take their sprites at the first steps.
    int x = 0, y = 0;
    for (int s = 0; s < 10 && !OnScreen(balloon, x, y); ++s) Step(PlayInput{});
    ASSERT_TRUE(OnScreen(balloon, x, y)) << "camera " << Camera();
    for (int s = 0; s < 60 && !field.playing; ++s) Step(PlayInput{x, y, s % 4 == 0});
    ASSERT_EQ(field.playing, 1) << "the balloon's STARS command";

    // The trail sparkles over the scene, its stars within the screen.
    int drawnFrames = 0, mostChanged = 0;
    for (int s = 0; s < 60; ++s) {
        Step(PlayInput{320, 30});
        if (LastTrail.changed > 0) {
            ++drawnFrames;
            mostChanged = std::max(mostChanged, LastTrail.changed);
            EXPECT_GE(LastTrail.x0, -20);
            EXPECT_LE(LastTrail.x1, Startup.ScreenWidth + 20);
        }
    }
    EXPECT_GT(drawnFrames, 50);
    EXPECT_GT(mostChanged, 100);

    // While the camera scrolls, the origin moves by the camera's step the other way.
    int scrolled = 0;
    for (int s = 0; s < 60; ++s) {
        const int camera = Camera(), originX = field.originX;
        Step(PlayInput{Startup.ScreenWidth - 2, 240});
        EXPECT_EQ(field.originX - originX, camera - Camera()) << s;
        scrolled += std::abs(Camera() - camera);
    }
    EXPECT_GT(scrolled, 16) << "the camera scrolled";

    // After the path's end the stars fade out one by one; the field then draws nothing.
    for (int s = 0; s < 400; ++s) Step(PlayInput{320, 30});
    EXPECT_EQ(field.pathIndex, field.pathLength - 1);
    EXPECT_EQ(field.playing, 1);
    EXPECT_EQ(LastTrail.changed, 0);
    for (int g = 0; g < field.groups; ++g)
        for (int s = 0; s < field.starsPerGroup; ++s) EXPECT_EQ(field.stars[g][s].state, kStarGone);
}

}  // namespace
