/*
 * Checks a StarField from its archive files to its pixels on the null video back end. Most tests
 * pack frames and a path into a fresh global archive, initialise the field, load the path, restart
 * it, and then step it with StarFieldUpdate and StarFieldDraw. Update writes path points into a
 * ring and counts them as pending for each group, and Draw lets the groups move along that ring,
 * so the two are called alone or in pairs to tell their effects apart. The display, the archive
 * handle and the random seed are global state, which the fixture sets up and puts back around each
 * test.
 */
#include "game/star_fields.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../common/io_fixture.h"
#include "graphics/display.h"
#include "platform/game_random.h"
#include "platform/game_random_testing.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"
#include "qftool/star_path_tool.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

// Two different 16-bit colours, so a sparkle pixel drawn over the scene can be told from an
// untouched one.
constexpr uint16_t kSparkle = 0xFFFF;
constexpr uint16_t kScene = 0x0841;

// Builds a frame file: width, height, then w * h pixels, each a 16-bit word with the low byte
// first. A 60 x 60 frame takes 4 + 60 * 60 * 2 = 7204 bytes.
std::vector<uint8_t> B16(int w, int h, uint16_t colour) {
    std::vector<uint8_t> out;
    auto put = [&](int v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put(w);
    put(h);
    for (int i = 0; i < w * h; ++i) put(colour);
    return out;
}

// Builds a path file of fixed size: four bytes a point, x then y, low byte first, and the point
// count at its own offset. Unused points stay zero. The list must end before the count field, as
// nothing here checks its length.
std::vector<uint8_t> PathOf(const std::vector<std::pair<int, int>>& points) {
    std::vector<uint8_t> out(kStarPathBytes, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        out[i * 4] = static_cast<uint8_t>(points[i].first);
        out[i * 4 + 1] = static_cast<uint8_t>(points[i].first >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(points[i].second);
        out[i * 4 + 3] = static_cast<uint8_t>(points[i].second >> 8);
    }
    out[kStarPathCountOffset] = static_cast<uint8_t>(points.size());
    out[kStarPathCountOffset + 1] = static_cast<uint8_t>(points.size() >> 8);
    return out;
}

// The files count from 1 and the frame index from 0, so k = 0 gives GWIAZDKA_F01.B16.
std::string FrameName(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "GWIAZDKA_F%02d.B16", k + 1);
    return name;
}

class StarFieldTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        sys::NullVideoReset();
        ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
        ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
        // The view offset is global and moves where stars land. DrawChangesOnlyEachStarsRectangle
        // changes it, so each test starts again from zero.
        Video.ViewOffsetX = Video.ViewOffsetY = 0;
        ::setenv("QF_SEED", "7", 1);
        field = std::make_unique<StarField>();
        // Kept as bytes until Archive packs them, so a test can replace single frames before it
        // calls Archive or Ready.
        for (int k = 0; k < kStarFrameCount; ++k) frames.push_back(B16(60, 60, kSparkle));
    }
    void TearDown() override {
        ::unsetenv("QF_SEED");
        // Scene leaves the render target locked, so it is unlocked here before the display goes
        // away.
        UnlockRenderTarget();
        ShutdownDisplay();
        sys::NullVideoReset();
        // The handle belongs to this test's archive and must not carry over into the next test.
        Startup.GlobalPak = -1;
        IoFixture::TearDown();
    }
    // The global archive of the test: the frames and the named paths.
    void Archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& paths) {
        std::vector<qftool::PakEntrySpec> entries;
        for (int k = 0; k < kStarFrameCount; ++k) {
            qftool::PakEntrySpec e;
            e.name = FrameName(k);
            e.data = frames[k];
            entries.push_back(e);
        }
        for (const auto& [name, bytes] : paths) {
            qftool::PakEntrySpec e;
            e.name = name;
            // Archives hold their names in capitals, as the data build writes them.
            for (char& ch : e.name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            e.data = bytes;
            entries.push_back(e);
        }
        // A test may call this several times with the same file name, so the earlier archive is
        // closed before its file is written anew.
        CloseAllPaks();
        qftool::WritePak(Path("global.pak"), entries);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.GlobalPak, 0);
    }
    // Leaves a field that is loaded but not yet playing; the test calls StarFieldRestart itself.
    // The archive comes first because StarFieldInit already reads the frames from it.
    void Ready(const std::vector<uint8_t>& path, int groups = 3, int per = 2) {
        Archive({{"p.bin", path}});
        field->StarFieldInit(30, 30, groups, per, 0x001F, 16);
        field->StarFieldLoadPath("p.bin");
    }
    // The render target filled with the scene colour, locked.
    uint16_t* Scene() {
        if (Video.RenderTargetPixels == nullptr) {
            EXPECT_EQ(LockRenderTarget(), 0);
        }
        // The whole pitch is filled, not just the visible width, because Changed compares every
        // pixel of each row with kScene.
        for (int i = 0; i < Video.RenderTargetPitch * Video.WorkHeight; ++i)
            Video.RenderTargetPixels[i] = kScene;
        return Video.RenderTargetPixels;
    }
    // Counts the pixels that differ from the scene colour. Scene must have run first, as it locks
    // the target and gives the pixels their known value.
    int Changed() const {
        int n = 0;
        for (int i = 0; i < Video.RenderTargetPitch * Video.WorkHeight; ++i)
            n += Video.RenderTargetPixels[i] != kScene;
        return n;
    }
    std::unique_ptr<StarField> field;
    std::vector<std::vector<uint8_t>> frames;
};

TEST_F(StarFieldTest, InitTintsOnlyTheGroupsFramesAndPlacesStarsWithinTheirRange) {
    Ready(qftool::StarPathFile(20, 300, 100, 1), 3, 2);
    EXPECT_EQ(field->playing, 0);
    EXPECT_EQ(field->pathLength, 20);
    for (int k = 0; k < kStarFrameCount; ++k) {
        SCOPED_TRACE(k);
        // Words 0 and 1 of a loaded frame are its width and height, so word 2 is the first pixel.
        // With three groups, frames 0 to 2 lose the plain sparkle colour and the others keep it.
        const uint16_t first = field->frames[k][2];
        if (k < 3) {
            EXPECT_NE(first, kSparkle);
        } else
            EXPECT_EQ(first, kSparkle);
    }
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 2; ++s) {
            // A range of 30 is centred on the path point, giving offsets from -15 to 15. The phase
            // is the lowest bit of x, which is also 0 or 1 for a negative x: -15 & 1 is 1.
            const StarRecord& star = field->stars[g][s];
            EXPECT_GE(star.x, -15);
            EXPECT_LE(star.x, 15);
            EXPECT_GE(star.y, -15);
            EXPECT_LE(star.y, 15);
            EXPECT_GE(star.life, 2);
            EXPECT_LE(star.life, 19);
            EXPECT_GE(star.period, 2);
            EXPECT_LE(star.period, 13);
            EXPECT_EQ(star.phase, star.x & 1);
            EXPECT_EQ(star.state, kStarLive);
        }
}

TEST_F(StarFieldTest, OneSeedGivesOneStateAndTheClockSeedsOtherwise) {
    Archive({});
    // On the heap: a field is too large for the stack twice over.
    const auto fieldA = std::make_unique<StarField>(), fieldB = std::make_unique<StarField>();
    StarField& a = *fieldA;
    StarField& b = *fieldB;
    a.StarFieldInit(30, 30, 10, 2, 0, 0);
    // The next random number is compared as well as the stars: it matches only if the second Init
    // seeds again and then draws as many numbers as the first.
    const int afterA = GameRand();
    b.StarFieldInit(30, 30, 10, 2, 0, 0);
    EXPECT_EQ(GameRand(), afterA);
    for (int g = 0; g < 10; ++g)
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(a.stars[g][s].x, b.stars[g][s].x);
            EXPECT_EQ(a.stars[g][s].life, b.stars[g][s].life);
            EXPECT_EQ(a.stars[g][s].period, b.stars[g][s].period);
        }

    EXPECT_EQ(RunSeed(), 7u);
    // A fixed clock makes the fallback seed predictable. Text that is not a plain number, a
    // negative value and one beyond 32 bits must all give the clock's seed, as must an unset
    // variable.
    SetWallClockSeconds([]() -> int64_t { return 1234567; });
    for (const char* bad : {"", "x1", "-3", "99999999999"}) {
        SCOPED_TRACE(bad);
        ::setenv("QF_SEED", bad, 1);
        EXPECT_EQ(RunSeed(), 1234567u);
    }
    ::unsetenv("QF_SEED");
    EXPECT_EQ(RunSeed(), 1234567u);
    // The clock hook is global, so it is taken out again before other tests run.
    SetWallClockSeconds(nullptr);
}

TEST_F(StarFieldTest, RestartSetsTheOriginAndIndicesAndKeepsTheRing) {
    Ready(PathOf({{1, 1}, {2, 2}, {3, 3}}));
    // Each value is set to something a restart would not give by itself, so a reset shows. Ring
    // entry 200 is the counterexample: the indices return to zero but the old points stay in the
    // ring.
    field->ring[200] = StarPoint{77, 88};
    field->ringWriteIndex = 9;
    field->pathIndex = 2;
    field->readIndex[1] = 4;
    field->pending[2] = 5;
    field->StarFieldRestart(40, 50);
    EXPECT_EQ(field->playing, 1);
    EXPECT_EQ(field->originX, 40);
    EXPECT_EQ(field->originY, 50);
    EXPECT_EQ(field->ringWriteIndex, 0);
    EXPECT_EQ(field->pathIndex, 0);
    EXPECT_EQ(field->readIndex[1], 0);
    EXPECT_EQ(field->pending[2], 0);
    EXPECT_EQ(field->ring[200].x, 77);
}

TEST_F(StarFieldTest, UpdatePlaysOnePointAStepAndEndsAtThePathsEnd) {
    // Points 1 and 2 are equal, to show how a repeat is handled, and point 3 is the last. No draw
    // happens during the steps, so the pending counts only grow.
    Ready(PathOf({{10, 20}, {11, 20}, {11, 20}, {12, 21}}));
    field->StarFieldRestart(100, 100);
    // The arguments shift the origin along with the step: 100 - 16 = 84 and 100 + 3 = 103.
    field->StarFieldUpdate(-16, 3);
    EXPECT_EQ(field->originX, 84);
    EXPECT_EQ(field->originY, 103);
    EXPECT_EQ(field->ringWriteIndex, 1);
    EXPECT_EQ(field->ring[0].x, 10);
    // pending counts the ring entries a group has still to move to, so one written point raises it
    // for the first and the last group alike.
    EXPECT_EQ(field->pending[0], 1);
    EXPECT_EQ(field->pending[2], 1);
    field->StarFieldUpdate(0, 0);
    EXPECT_EQ(field->ringWriteIndex, 2);
    // A repeated point is not written while group 0 still has entries to move to.
    field->StarFieldUpdate(0, 0);
    EXPECT_EQ(field->ringWriteIndex, 2);
    EXPECT_EQ(field->pending[0], 2);
    // The last point ends the path: the stars end, the point repeats from then on.
    field->StarFieldUpdate(0, 0);
    EXPECT_EQ(field->pathIndex, 3);
    EXPECT_EQ(field->ringWriteIndex, 3);
    // The stars are no longer live but may still be fading, so only kStarLive is ruled out here.
    // The longer run below brings them to kStarGone.
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 2; ++s) EXPECT_NE(field->stars[g][s].state, kStarLive);
    field->StarFieldUpdate(0, 0);
    EXPECT_EQ(field->pathIndex, 3);
    EXPECT_EQ(field->ringWriteIndex, 3);  // group 0 still has entries pending
    // Stars fade out one by one and the field then draws nothing.
    for (int i = 0; i < 60; ++i) field->StarFieldUpdate(0, 0);
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(field->stars[g][s].state, kStarGone);
    uint16_t* pixels = Scene();
    field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(StarFieldTest, OnePointPathEndsAtTheFirstUpdate) {
    Ready(PathOf({{5, 5}}));
    field->StarFieldRestart(0, 0);
    field->StarFieldUpdate(0, 0);
    EXPECT_EQ(field->pathIndex, 0);
    // Accepts either state after the end, so the result does not hang on the random life the star
    // got from Init.
    EXPECT_EQ(field->stars[0][0].state == kStarEnding || field->stars[0][0].state == kStarGone,
              true);
}

TEST_F(StarFieldTest, PulseSwellsAndShrinksFasterEveryThirdStepAndChangesPictureByPeriod) {
    Ready(PathOf({{1, 1}, {2, 2}}), 1, 1);
    field->StarFieldRestart(0, 0);
    StarRecord& star = field->stars[0][0];
    // Replaces the random values of Init with known ones: a shrinking star (phase 0) on the last
    // picture, which changes whenever the counter reaches a multiple of 4.
    star.life = 10;
    star.phase = 0;
    star.period = 4;
    star.frame = 9;
    // The expected values below rest on this start: the counter reaches 3 and 6, where the pulse
    // takes two steps, and 4, where the picture changes. An extra update in between would shift
    // them all.
    field->frameCounter = 0;
    field->StarFieldUpdate(0, 0);  // counter 1: one step
    EXPECT_EQ(star.life, 9);
    field->StarFieldUpdate(0, 0);  // 2
    EXPECT_EQ(star.life, 8);
    field->StarFieldUpdate(0, 0);  // 3: two steps
    EXPECT_EQ(star.life, 6);
    field->StarFieldUpdate(0, 0);  // 4: picture change, wrapping
    EXPECT_EQ(star.frame, 0);
    // Bottoming out turns the star round in the same step.
    star.life = 2;
    field->StarFieldUpdate(0, 0);  // 5
    EXPECT_EQ(star.life, 2);
    EXPECT_EQ(star.phase, 1);
    star.life = 20;
    field->StarFieldUpdate(0, 0);  // 6: up to the top, which turns it, then down again
    EXPECT_EQ(star.life, 20);
    EXPECT_EQ(star.phase, 0);
}

TEST_F(StarFieldTest, FollowersKeepBehindThenCloseUpAndTheHeadMovesOneEntryADraw) {
    std::vector<std::pair<int, int>> points;
    // No two neighbouring points are equal, so each update adds a ring entry until the path runs
    // out. The x values 100 to 129 also tell which point a group stands on.
    for (int i = 0; i < 30; ++i) points.push_back({100 + i, 100});
    Ready(PathOf(points), 3, 2);
    field->StarFieldRestart(0, 0);
    uint16_t* pixels = Scene();
    for (int i = 0; i < 20; ++i) {
        field->StarFieldUpdate(0, 0);
        field->StarFieldDraw(Video.RenderTargetPitch, pixels);
        // One update and one draw a round keep the head level with the path, while the group
        // behind may lag by at most 7 entries.
        EXPECT_EQ(field->readIndex[0], i + 1);
        EXPECT_LE(field->readIndex[0] - field->readIndex[1], 7);
    }
    // After 20 rounds the gap has opened to more than 5 entries, so the groups form a trail
    // instead of lying on top of each other.
    EXPECT_GT(field->readIndex[0], field->readIndex[1] + 5);
    EXPECT_GT(field->readIndex[1], field->readIndex[2]);
    // Updates without a draw: the head is more than one entry behind and moves one per draw.
    for (int i = 0; i < 3; ++i) field->StarFieldUpdate(0, 0);
    const int head = field->readIndex[0];
    field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    EXPECT_EQ(field->readIndex[0], head + 1);
    // Past the end the last point repeats: every group comes to stand on it.
    for (int i = 0; i < 200; ++i) {
        field->StarFieldUpdate(0, 0);
        field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    }
    field->StarFieldUpdate(0, 0);  // what the next draw shows
    for (int g = 0; g < 3; ++g) {
        // The ring has 256 entries, so the read index is reduced to that range before it is used.
        const StarPoint& at = field->ring[field->readIndex[g] % 256u];
        EXPECT_EQ(at.x, 129) << g;
    }
    // Once the head has nothing pending, the followers close up entry by entry.
    for (int i = 0; i < 20; ++i) field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    // Only draws ran in the last loop, so nothing new was written and the head used up what it had
    // left. The followers then reach the same index.
    EXPECT_EQ(field->pending[0], 0);
    EXPECT_EQ(field->readIndex[1], field->readIndex[0]);
    EXPECT_EQ(field->readIndex[2], field->readIndex[0]);
}

TEST_F(StarFieldTest, DrawChangesOnlyEachStarsRectangle) {
    // Two points are needed: a path of one would end at its first update and put the star into its
    // ending state.
    Ready(PathOf({{200, 150}, {201, 150}}), 1, 1);
    field->StarFieldRestart(300, 200);
    field->StarFieldUpdate(0, 0);
    StarRecord& star = field->stars[0][0];
    // Set after the update, which would otherwise change the life. The life is the size in
    // percent: 60 * 21 / 100 gives 12 whole pixels.
    star.life = 21;
    star.x = 5;
    star.y = -4;
    star.frame = 4;
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;
    uint16_t* pixels = Scene();
    field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    // 21 percent of 60 pixels, centred on origin + point + offset + view offset.
    const int x0 = 300 + 200 + 5 + 192 - 6, y0 = 200 + 150 - 4 + 272 - 6;
    // With these numbers the square covers x 691 to 702 and y 612 to 623. Counting inside and
    // outside separately catches both a misplaced star and one with holes in it.
    int inside = 0, outside = 0;
    for (int y = 0; y < Video.WorkHeight; ++y)
        for (int x = 0; x < Video.RenderTargetPitch; ++x) {
            const bool changed = pixels[y * Video.RenderTargetPitch + x] != kScene;
            const bool in = x >= x0 && x < x0 + 12 && y >= y0 && y < y0 + 12;
            if (changed) (in ? inside : outside) += 1;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, 12 * 12);
}

TEST_F(StarFieldTest, RefusedPathsLeaveTheFieldStill) {
    // Valid counts run from 1 to 511, so 0 and 512 lie just outside at either end. The count is
    // stored low byte first, which makes 512 the bytes 0x00 and 0x02.
    std::vector<uint8_t> zero = PathOf({{1, 1}});
    zero[kStarPathCountOffset] = 0;
    std::vector<uint8_t> many = PathOf({{1, 1}});
    many[kStarPathCountOffset] = 0x00;
    many[kStarPathCountOffset + 1] = 0x02;  // 512
    std::vector<uint8_t> shortPath = PathOf({{1, 1}});
    // One byte short of the 2048 a path must have. The long file fails by the same rule, though
    // its first 2048 bytes would make a valid path.
    shortPath.resize(2047);
    std::vector<uint8_t> longPath = PathOf({{1, 1}});
    longPath.resize(4096, 0xFF);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {{"count 0", zero, "point count"},
                                     {"count 512", many, "point count"},
                                     {"short", shortPath, "not 2048 bytes"},
                                     {"long", longPath, "not 2048 bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive({{"bad.bin", c.bytes}});
        field->StarFieldInit(30, 30, 3, 2, 0, 0);
        // Capturing starts after StarFieldInit, so the text checked below comes from loading the
        // path alone.
        testing::internal::CaptureStderr();
        field->StarFieldLoadPath("bad.bin");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("bad.bin"), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(field->pathLength, 0);
        // A restart must not set a field without a path playing. The 600 updates are more than the
        // longest path has points, so an index that moved at all would show.
        field->StarFieldRestart(10, 10);
        EXPECT_EQ(field->playing, 0);
        for (int i = 0; i < 600; ++i) field->StarFieldUpdate(1, 1);
        EXPECT_EQ(field->pathIndex, 0);
    }
    // A missing path goes through the archive's error report.
    Archive({});
    field->StarFieldLoadPath("none.bin");
    EXPECT_FALSE(IoRecorder::reports.empty());
    EXPECT_EQ(field->pathLength, 0);
}

TEST_F(StarFieldTest, RefusedFramesDrawNothing) {
    frames[0] = B16(71, 71, kSparkle);  // 10086 bytes: too large for the storage
    // The header asks for 4 + 40 * 40 * 2 = 3204 bytes, but the entry is cut to 1000.
    frames[1] = B16(40, 40, kSparkle);
    frames[1].resize(1000);  // a header promising more than the entry holds
    Archive({{"p.bin", PathOf({{100, 100}, {101, 100}})}});
    testing::internal::CaptureStderr();
    field->StarFieldInit(30, 30, 2, 1, 0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("GWIAZDKA_F01.B16"), std::string::npos) << said;
    EXPECT_NE(said.find("GWIAZDKA_F02.B16"), std::string::npos) << said;
    // A refused frame has width 0, which marks it as empty. Frame 2 still loads at its 60 pixels,
    // so one bad file does not stop the rest.
    EXPECT_EQ(field->frames[0][0], 0);
    EXPECT_EQ(field->frames[1][0], 0);
    EXPECT_EQ(field->frames[2][0], 60);
    field->StarFieldLoadPath("p.bin");
    field->StarFieldRestart(0, 0);
    field->StarFieldUpdate(0, 0);
    // Each star is put on one of the refused frames, at a point and size that would be visible
    // with a good frame. Nothing drawn is then due to the frame.
    field->stars[0][0].frame = 0;
    field->stars[1][0].frame = 1;
    field->stars[0][0].life = field->stars[1][0].life = 21;
    uint16_t* pixels = Scene();
    field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(StarFieldTest, EachFrameIsTintedAndDrawnAtItsOwnSize) {
    frames[1] = B16(20, 20, kSparkle);  // smaller than frame 0
    Ready(PathOf({{100, 100}, {101, 100}}), 2, 1);
    // Tinted within its own 20 x 20 pixels: the words after it stay as loaded (0).
    EXPECT_NE(field->frames[1][2], kSparkle);
    // The 20 x 20 pixels fill words 2 to 401, so word 402 is the first one past them. Tinting by
    // the size of frame 0 would have changed it.
    EXPECT_EQ(field->frames[1][2 + 400], 0);
    field->StarFieldRestart(0, 0);
    field->StarFieldUpdate(0, 0);
    // The star of group 0 is removed so that the changed pixels belong to the small frame alone.
    field->stars[0][0].state = kStarGone;
    StarRecord& star = field->stars[1][0];
    star.frame = 1;
    star.life = 20;
    star.x = star.y = 0;
    uint16_t* pixels = Scene();
    field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    EXPECT_EQ(Changed(), 4 * 4);  // 20 percent of 20 pixels each way
}

TEST_F(StarFieldTest, StarsBeyondTheWorkSurfaceAreNotDrawn) {
    // Coordinates are unsigned 16-bit values, so 65000 stays large. Origin -64990 brings it to 10,
    // and half the 12-pixel star to the left gives 4; the other two origins leave it far beyond
    // the 1024-pixel surface.
    Ready(PathOf({{65000, 65000}, {65001, 65000}}), 1, 1);
    for (int origin : {-64990, 0, 1000 - 1024}) {
        SCOPED_TRACE(origin);
        // Restarting in each round takes the path back to its first point, so the single update
        // below never reaches the end.
        field->StarFieldRestart(origin, origin);
        field->StarFieldUpdate(0, 0);
        field->stars[0][0].life = 21;
        field->stars[0][0].x = field->stars[0][0].y = 0;
        field->stars[0][0].state = kStarLive;
        uint16_t* pixels = Scene();
        field->StarFieldDraw(Video.RenderTargetPitch, pixels);
        // Only the first origin puts the star (at 4, 4) wholly on the surface.
        EXPECT_EQ(Changed(), origin == -64990 ? 12 * 12 : 0);
    }
}

TEST_F(StarFieldTest, CountsAndRangesAreKeptWithinTheStorage) {
    Archive({{"p.bin", PathOf({{1, 1}, {2, 2}})}});
    // Asks for more groups and stars than the storage has, and for ranges of zero and below. The
    // counts are cut to their limits, and such ranges put every star exactly on the path point.
    field->StarFieldInit(0, -5, 90, 7, 0, 0);
    EXPECT_EQ(field->groups, kStarGroupMax);
    EXPECT_EQ(field->starsPerGroup, kStarsPerGroupMax);
    for (const auto& group : field->stars)
        for (const StarRecord& star : group) {
            EXPECT_EQ(star.x, 0);
            EXPECT_EQ(star.y, 0);
        }
    field->StarFieldLoadPath("p.bin");
    field->StarFieldRestart(0, 0);
    uint16_t* pixels = Scene();
    // A draw after each update lets the head catch up, so even the repeated last point is written
    // again and 300 rounds go past the 256 ring entries. Running to the end is the check.
    for (int i = 0; i < 300; ++i) {
        field->StarFieldUpdate(1, 1);
        field->StarFieldDraw(Video.RenderTargetPitch, pixels);
    }
}

TEST_F(StarFieldTest, WriterAndGameReadOnePath) {
    const std::vector<uint8_t> bytes = qftool::StarPathFile(240, 600, 200, 2);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kStarPathBytes));
    Ready(bytes, 1, 1);
    ASSERT_EQ(field->pathLength, 240);
    const std::string dump = qftool::DumpStarPath(bytes);
    // rfind with position 0 matches only at the very start, so this compares the first lines of
    // the dump and ignores the rest.
    EXPECT_EQ(dump.rfind("points 240\n0 100\n", 0), 0u) << dump.substr(0, 40);
    field->StarFieldRestart(0, 0);
    std::vector<std::pair<int, int>> played;
    for (int i = 0; i < 240; ++i) {
        field->StarFieldUpdate(0, 0);
        // The newest point lies just before the write index. Adding 255 modulo 256 steps back by
        // one and also works at index 0, where it gives entry 255.
        played.push_back({field->ring[(field->ringWriteIndex + 255) % 256].x,
                          field->ring[(field->ringWriteIndex + 255) % 256].y});
        field->pending[0] = 0;  // as if drawn, so every point is written
    }
    EXPECT_EQ(played.front(), std::make_pair(0, 100));
    EXPECT_EQ(played.back(), std::make_pair(600, 100));
    std::vector<uint8_t> broken = bytes;
    broken[kStarPathCountOffset] = 0;
    broken[kStarPathCountOffset + 1] = 0;
    EXPECT_EQ(qftool::DumpStarPath(broken), "refused: point count not within 1..511 (0)\n");
    // The cut also removes the count field, so the length has to be reported before any count is
    // read.
    broken.resize(100);
    EXPECT_EQ(qftool::DumpStarPath(broken), "refused: not 2048 bytes (100)\n");
}

}  // namespace
