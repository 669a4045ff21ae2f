// The camera's scroll steps, edge scrolling, the earthquake, ambient sounds and StopAllSounds,
// on layers set up in code: a far layer 0 and the main layer 1.
#include "game/camera.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frontend/game_hud.h"
#include "frontend/menu_commands.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/sprite_holders.h"
#include "game/step_clocks.h"
#include "graphics/display.h"
#include "level/combos.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "logic_call_fixture.h"
#include "mascot_face.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "qftool/wav_writer.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/window.h"

namespace {

// The lambdas in HeldKeys capture nothing, so the set of held key codes is a global they can read.
// Reset empties it; a test fills it before it calls the code that polls the keys.
std::set<int> g_held;

// Stands in for the real input: a held code reads as 0x80 and a free one as 0, while the second
// reader reports 0 for everything and the third function does nothing. TearDown puts the default
// input back.
LogicStepInput HeldKeys() {
    return LogicStepInput{
        [](int code) -> uint8_t { return g_held.count(code) ? 0x80 : 0; },
        [](int) -> uint8_t { return 0; },
        [] {},
    };
}

// These are the codes the camera keys have with a default settings record, which Reset installs. A
// test that changes the key table makes them ineffective.
constexpr int kLeftArrow = 0xCB, kRightArrow = 0xCD, kUpArrow = 0xC8, kDownArrow = 0xD0;

// Holds the camera's global state for the tests. Scroll positions, extents and factors are tenths
// of a pixel, and CameraX and CameraY count the steps taken, 16 for a full one, apart from where
// the layers stand.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first because it wipes the layers; run after Layers and Scroll it would
        // leave nothing to move.
        Reset();
        LogicInput = HeldKeys();
        // A level wide and tall enough for every step, its view in the middle.
        Layers(25600, 7200);
        Scroll(9600.0f, 1184.0f);
    }
    void TearDown() override {
        Reset();
        ClearMascotFace();
        LogicInput = DefaultLogicInput();
    }

    // Also called inside loops to start a case afresh. It leaves no layers at all, so a caller has
    // to follow it with Layers and Scroll before it takes a step.
    static void Reset() {
        g_held.clear();
        LayerTables.LevelLayers.fill(LevelLayer{});
        LayerTables.LayerCount = 0;
        LayerTables.MainLayer = 0;
        Startup.ScreenWidth = 640;
        Startup.ScreenHeight = 480;
        Profile.SettingsBlock = SettingsRecord{};
        Play.LevelNumber = 5;
        SceneEffects.LevelStartFadeTicks = 0;
        LevelFlow.DemoActive = 0;
        BossPhase.BossPhase10 = 0;
        BossPhase.BossPhaseTicks = 0;
        SpriteHolders.CrosshairTilt = 90;
        CameraPosition.CameraX = CameraPosition.CameraY = 0;
        CameraMotion.CameraScrollRequest = 0;
        RestMascotFace();
        // The pointer rests in the middle of the 640 by 480 screen, outside the bands that scroll,
        // so a test sees edge scrolling only if it moves the pointer itself.
        MainWindow.MouseX = 320;
        MainWindow.MouseY = 240;
        CameraMotion.EdgeScrollOn = 1;
        ResetQuake();
        StepClocks.GameTick = 0;
        CameraMotion.AmbientDeadline = 300;
        ComboTables.BkgSoundCount = 0;
    }

    // The far layer moves at half the main layer's factors (odd across: 5).
    static void Layers(int extentX, int extentY) {
        LayerTables.LayerCount = 2;
        LayerTables.MainLayer = 1;
        LevelLayer& far = LayerTables.LevelLayers[0];
        far.factorX = 5;
        far.factorY = 8;
        LevelLayer& main = LayerTables.LevelLayers[1];
        main.factorX = 16;
        main.factorY = 16;
        main.extentX = extentX;
        main.extentY = extentY;
    }
    // Places the view without a step: the layers move but CameraX and CameraY do not, so these
    // still show just the steps taken since the reset. The far layer is kept at half the main
    // one's position.
    static void Scroll(float x, float y) {
        LayerTables.LevelLayers[1].scrollX = x;
        LayerTables.LevelLayers[1].scrollY = y;
        LayerTables.LevelLayers[0].scrollX = x / 2;
        LayerTables.LevelLayers[0].scrollY = y / 2;
    }
    static LevelLayer& Main() { return LayerTables.LevelLayers[1]; }
    static LevelLayer& Far() { return LayerTables.LevelLayers[0]; }
    static void Repeat(void (*op)(), int n) {
        for (int i = 0; i < n; ++i) op();
    }
};

struct Op {
    const char* name;
    void (*call)();
};
const Op kScrollOps[] = {{"left", ScrollCameraLeft},
                         {"right", ScrollCameraRight},
                         {"up", ScrollCameraUp},
                         {"down", ScrollCameraDown}};

TEST_F(CameraTest, TheLevelStartFadeHoldsEveryStepAndTheMood) {
    // Level 5 stands for ordinary play and level 12 for the menu scene, whose right step takes a
    // path of its own. The fade has to hold both.
    for (int level : {5, 12}) {
        Play.LevelNumber = level;
        SceneEffects.LevelStartFadeTicks = 3;
        LevelFlow.DemoActive = 1;
        for (const Op& op : kScrollOps) {
            op.call();
            EXPECT_EQ(Main().scrollX, 9600.0f) << op.name << level;
            EXPECT_EQ(Main().scrollY, 1184.0f) << op.name << level;
            EXPECT_EQ(Far().scrollX, 4800.0f) << op.name << level;
            EXPECT_EQ(CameraPosition.CameraX, 0) << op.name;
            EXPECT_EQ(CameraPosition.CameraY, 0) << op.name;
            EXPECT_EQ(Combos.MascotMood, -1) << op.name;
            EXPECT_EQ(SpriteHolders.CrosshairTilt, 90) << op.name;
            EXPECT_EQ(CameraMotion.CameraScrollRequest, 0) << op.name;
        }
    }
    SceneEffects.LevelStartFadeTicks = 0;
    // The same call moves as soon as the counter is 0: 9600 - 16 = 9584. This shows that the fade
    // held the steps and not a limit. Exact comparison works because these whole numbers have
    // exact float values.
    ScrollCameraLeft();
    EXPECT_EQ(Main().scrollX, 9584.0f);
}

TEST_F(CameraTest, EveryLayerMovesByItsFactorAndTheCameraBySixteen) {
    ScrollCameraRight();
    EXPECT_EQ(Main().scrollX, 9616.0f);
    // The layers differ while the camera counter does not: the far layer goes from 4800 to 4805 by
    // its own factor of 5, the main layer moves 16, and CameraX gains 16.
    EXPECT_EQ(Far().scrollX, 4805.0f);
    EXPECT_EQ(CameraPosition.CameraX, 16);
    ScrollCameraDown();
    EXPECT_EQ(Main().scrollY, 1200.0f);
    EXPECT_EQ(Far().scrollY, 600.0f);
    EXPECT_EQ(CameraPosition.CameraY, 16);
    ScrollCameraUp();
    ScrollCameraUp();
    EXPECT_EQ(Main().scrollY, 1168.0f);
    EXPECT_EQ(CameraPosition.CameraY, -16);
    ScrollCameraLeft();
    EXPECT_EQ(Main().scrollX, 9600.0f);
    EXPECT_EQ(Far().scrollX, 4800.0f);
    EXPECT_EQ(CameraPosition.CameraX, 0);
}

TEST_F(CameraTest, TheViewStopsAtTheMainLayersEdges) {
    // 672 x 512 pixels: 32 pixels of scrolling each way, twenty steps of 1.6.
    struct Case {
        // A step is taken in full or not at all. From 0 to 320 there are twenty steps of 16, but
        // from 15 the step to the left does not fit and the view stays at 15 instead of going to
        // 0.
        const char* name;
        void (*op)();
        float startX, startY;
        float endX, endY;
        int cameraX, cameraY;
    } cases[] = {
        {"right to the far edge", ScrollCameraRight, 0, 0, 320, 0, 320, 0},
        {"left to 0", ScrollCameraLeft, 320, 0, 0, 0, -320, 0},
        {"left less than a step", ScrollCameraLeft, 15, 0, 15, 0, 0, 0},
        {"down to the bottom", ScrollCameraDown, 0, 0, 0, 320, 0, 320},
        {"up to 0", ScrollCameraUp, 0, 320, 0, 0, 0, -320},
        {"up less than a step", ScrollCameraUp, 0, 15, 0, 15, 0, 0},
    };
    for (const Case& c : cases) {
        Reset();
        Layers(6720, 5120);
        Scroll(c.startX, c.startY);
        // A hundred calls are far more than the twenty that fit, so the calls past the edge must
        // change neither the scroll nor the camera counter.
        Repeat(c.op, 100);
        EXPECT_EQ(Main().scrollX, c.endX) << c.name;
        EXPECT_EQ(Main().scrollY, c.endY) << c.name;
        EXPECT_EQ(CameraPosition.CameraX, c.cameraX) << c.name;
        EXPECT_EQ(CameraPosition.CameraY, c.cameraY) << c.name;
        EXPECT_EQ(CameraMotion.CameraScrollRequest, 0) << c.name;
    }
    // A main layer the size of the screen does not scroll right or down at all.
    Reset();
    Layers(6400, 4800);
    Scroll(0, 0);
    ScrollCameraRight();
    ScrollCameraDown();
    EXPECT_EQ(Main().scrollX, 0.0f);
    EXPECT_EQ(Main().scrollY, 0.0f);
    EXPECT_EQ(CameraPosition.CameraX, 0);
    EXPECT_EQ(CameraPosition.CameraY, 0);
    // A script's outsize factor on level 10's boss ground is simply too big a step.
    Play.LevelNumber = 10;
    BossPhase.BossPhase10 = 4;
    // Adding this factor to the boss ground's left bound of 16000 does not fit into 32 bits. The
    // view at 20000 has room for a normal left step, so it is the size of the factor that must
    // stop it, without wrapping around.
    Main().factorX = INT32_MAX;
    Scroll(20000, 0);
    ScrollCameraLeft();
    EXPECT_EQ(Main().scrollX, 20000.0f);
}

TEST_F(CameraTest, TheDemoCameraTurnsAtEveryLimit) {
    Layers(6400, 4800);
    // A layer the size of the screen with the view at 0 puts the camera at its limit in all four
    // directions, so each call below has to turn.
    Scroll(0, 0);
    LevelFlow.DemoActive = 1;
    const struct {
        void (*op)();
        // Request 1 asks for a left step and 2 for a right one, as the loop below serves them. A
        // left step that cannot move therefore asks for 2 and a right one for 1; up and down use
        // the same two values.
        short request;
    } turns[] = {
        {ScrollCameraLeft, 2}, {ScrollCameraRight, 1}, {ScrollCameraUp, 2}, {ScrollCameraDown, 1}};
    for (const auto& t : turns) {
        CameraMotion.CameraScrollRequest = 0;
        t.op();
        EXPECT_EQ(CameraMotion.CameraScrollRequest, t.request);
    }
    // Served once per call as the logic step does, the request flips on every call.
    CameraMotion.CameraScrollRequest = 1;
    // With no room on either side each served request fails and asks for the opposite one, so the
    // value alternates 2, 1, 2 and so on. It never settles or falls to 0.
    for (int call = 0; call < 6; ++call) {
        const short before = CameraMotion.CameraScrollRequest;
        if (before == 1)
            ScrollCameraLeft();
        else
            ScrollCameraRight();
        EXPECT_EQ(CameraMotion.CameraScrollRequest, before == 1 ? 2 : 1) << call;
    }
    // Outside the demo a limit leaves the request alone.
    LevelFlow.DemoActive = 0;
    CameraMotion.CameraScrollRequest = 0;
    for (const Op& op : kScrollOps) op.call();
    EXPECT_EQ(CameraMotion.CameraScrollRequest, 0);
}

TEST_F(CameraTest, HorizontalStepsSetTheMoodAndTiltTheCrosshair) {
    // The mood changes also at a limit; the vertical steps leave it.
    struct Case {
        void (*op)();
        float startX;
        int mood;
    } moods[] = {{ScrollCameraLeft, 9600, 3},
                 {ScrollCameraLeft, 0, 3},
                 {ScrollCameraRight, 9600, 4},
                 {ScrollCameraRight, 30000, 4}};
    for (const Case& c : moods) {
        // The mood goes back to -1 before each case, so a mood left by the case before cannot pass
        // for the result. The starts at 0 and 30000 are at or past a limit, where no step is made
        // but the mood still changes.
        RestMascotFace();
        Scroll(c.startX, 1184);
        c.op();
        EXPECT_EQ(Combos.MascotMood, c.mood) << c.startX;
    }
    RestMascotFace();
    ScrollCameraUp();
    ScrollCameraDown();
    EXPECT_EQ(Combos.MascotMood, -1);

    Scroll(9600, 1184);
    SpriteHolders.CrosshairTilt = 90;
    // Sixteen steps take the tilt from 90 to 186: at 180 it may still grow by 6, at 186 no longer.
    // The other four steps scroll without tilting. Forty left steps then need thirty to come down
    // to 6, and the view never meets a limit.
    Repeat(ScrollCameraRight, 20);
    EXPECT_EQ(SpriteHolders.CrosshairTilt, 186);  // + 6 only while 180 or less
    Repeat(ScrollCameraLeft, 40);
    EXPECT_EQ(SpriteHolders.CrosshairTilt, 6);  // - 6 only while above 6
    // No step, no tilt.
    Scroll(0, 1184);
    SpriteHolders.CrosshairTilt = 90;
    ScrollCameraLeft();
    EXPECT_EQ(SpriteHolders.CrosshairTilt, 90);
}

TEST_F(CameraTest, PointerBandsAndCameraKeysGiveTheSteps) {
    struct Case {
        int x, y;
        std::vector<int> keys;
        // Expected movement in full steps, negative for left and up. The outer 30 pixels at the
        // sides give two steps and the next 30 one. A key held together with the pointer in the
        // outer band adds nothing: x 10 with the left arrow is still -2.
        int stepsX, stepsY;
    } cases[] = {
        {320, 240, {}, 0, 0},
        {10, 240, {kLeftArrow}, -2, 0},
        {45, 240, {}, -1, 0},
        {59, 240, {}, -1, 0},
        {60, 240, {}, 0, 0},
        {29, 240, {}, -2, 0},
        {30, 240, {}, -1, 0},
        {320, 240, {kLeftArrow}, -1, 0},
        {580, 240, {}, 0, 0},
        {581, 240, {}, 1, 0},
        {610, 240, {}, 1, 0},
        {611, 240, {}, 2, 0},
        {320, 240, {kRightArrow}, 1, 0},
        {320, 29, {}, 0, -1},
        {320, 30, {}, 0, 0},
        {320, 0, {kUpArrow}, 0, -1},  // vertical scrolling has one speed
        {320, 450, {}, 0, 0},
        {320, 451, {}, 0, 1},
        {320, 479, {kDownArrow}, 0, 1},
        {10, 5, {}, -2, -1},
        {320, 240, {kLeftArrow, kRightArrow, kUpArrow, kDownArrow}, 0, 0},
    };
    for (const Case& c : cases) {
        Reset();
        Layers(25600, 7200);
        Scroll(9600, 1184);
        MainWindow.MouseX = c.x;
        MainWindow.MouseY = c.y;
        // The held keys are replaced after Reset, which would have emptied the set.
        g_held = std::set<int>(c.keys.begin(), c.keys.end());
        SteerCrosshair();
        EXPECT_EQ(CameraPosition.CameraX, 16 * c.stepsX) << c.x << "," << c.y;
        EXPECT_EQ(CameraPosition.CameraY, 16 * c.stepsY) << c.x << "," << c.y;
    }
    // Opposite inputs both act: the right step comes last.
    EXPECT_EQ(Combos.MascotMood, 4);
    EXPECT_EQ(Main().scrollX, 9600.0f);
}

TEST_F(CameraTest, TheCameraKeysAreTheFirstFourOfTheKeyTable) {
    // Two of the four slots get new codes, one for each axis. The left arrow then does nothing,
    // which shows that the key is read from the settings and not from a fixed code.
    Profile.SettingsBlock.keyCodes[kKeySlotCameraLeft] = 0x1E;
    Profile.SettingsBlock.keyCodes[kKeySlotCameraDown] = 0x1F;
    g_held = {kLeftArrow};
    SteerCrosshair();
    EXPECT_EQ(CameraPosition.CameraX, 0);
    g_held = {0x1E, 0x1F};
    SteerCrosshair();
    EXPECT_EQ(CameraPosition.CameraX, -16);
    EXPECT_EQ(CameraPosition.CameraY, 16);
}

TEST_F(CameraTest, TheChooserStopsEdgeScrollingUnlessLeftShiftIsHeld) {
    // With edge scrolling off, both the pointer at x 10 and the arrow keys are ignored. Holding
    // left shift brings both back: two steps left for the outer band make -32, and the up arrow
    // makes -16.
    CameraMotion.EdgeScrollOn = 0;
    MainWindow.MouseX = 10;
    g_held = {kLeftArrow, kUpArrow};
    SteerCrosshair();
    EXPECT_EQ(CameraPosition.CameraX, 0);
    EXPECT_EQ(CameraPosition.CameraY, 0);
    g_held.insert(kKeyLeftShift);
    SteerCrosshair();
    EXPECT_EQ(CameraPosition.CameraX, -32);
    EXPECT_EQ(CameraPosition.CameraY, -16);
}

TEST_F(CameraTest, TheBossEntryScrollTakesTheCameraFromThePlayer) {
    Play.LevelNumber = 10;
    BossPhase.BossPhase10 = 2;
    MainWindow.MouseX = 10;
    MainWindow.MouseY = 5;
    // Pointer and keys all ask for movement at once. Opposite keys would cancel out in the camera
    // counters, so the mood of -1 is what shows that no horizontal step was even tried.
    g_held = {kLeftArrow, kRightArrow, kUpArrow, kDownArrow};
    SteerCrosshair();
    EXPECT_EQ(CameraPosition.CameraX, 0);
    EXPECT_EQ(CameraPosition.CameraY, 0);
    EXPECT_EQ(Combos.MascotMood, -1);
}

TEST_F(CameraTest, LevelTenBoundsBeforeAndDuringTheBoss) {
    Play.LevelNumber = 10;
    struct Case {
        int width;
        int phase;
        uint8_t demo;
        void (*op)();
        float start;
        // The limits are inclusive to a tenth of a pixel. In the boss stage at 640 wide, 16016
        // less a step of 16 lands on 16000 and is allowed, while 16015 would land on 15999 and is
        // refused; at 800 wide the bound is 16300.
        bool moves;
    } cases[] = {
        // Before the boss the field ends at 1070 (965) pixels however wide the layer is.
        {640, 0, 0, ScrollCameraRight, 10700, true},
        {640, 0, 0, ScrollCameraRight, 10704, false},
        {800, 0, 0, ScrollCameraRight, 9650, true},
        {800, 0, 0, ScrollCameraRight, 9651, false},
        {640, 0, 0, ScrollCameraLeft, 16, true},
        // During the boss the view stays on its ground, except in the demo.
        {640, 4, 0, ScrollCameraLeft, 16016, true},
        {640, 4, 0, ScrollCameraLeft, 16015, false},
        {800, 4, 0, ScrollCameraLeft, 16316, true},
        {800, 4, 0, ScrollCameraLeft, 16315, false},
        {640, 4, 1, ScrollCameraLeft, 16, true},
        {640, 4, 0, ScrollCameraRight, 19000, true},
    };
    for (const Case& c : cases) {
        Startup.ScreenWidth = c.width;
        BossPhase.BossPhase10 = c.phase;
        LevelFlow.DemoActive = c.demo;
        Scroll(c.start, 1184);
        c.op();
        EXPECT_EQ(Main().scrollX != c.start, c.moves)
            << c.width << " " << c.phase << " " << c.start;
    }
}

TEST_F(CameraTest, TheBossEntryEndsTheFirstTimeTheScrollPassesItsMark) {
    Play.LevelNumber = 10;
    for (auto [width, mark] : {std::pair{640, 17550.0f}, std::pair{800, 16550.0f}}) {
        Startup.ScreenWidth = width;
        BossPhase.BossPhase10 = 2;
        // A tick count other than 0 shows that the arrival restarts the counter, from which the
        // pause before the stage is then measured.
        BossPhase.BossPhaseTicks = 77;
        Scroll(17000, 1184);
        if (width == 800) Scroll(16000, 1184);
        int steps = 0;
        // Both widths start 550 short of their mark, so 35 steps of 16 pass it: 17000 becomes
        // 17560 and 16000 becomes 16560. The limit of 100 stops the loop if the phase never
        // changes.
        while (BossPhase.BossPhase10 == 2 && steps < 100) {
            EXPECT_LE(Main().scrollX, mark);
            ScrollCameraRight();
            ++steps;
        }
        EXPECT_EQ(BossPhase.BossPhase10, 3) << width;
        EXPECT_EQ(BossPhase.BossPhaseTicks, 0) << width;
        EXPECT_GT(Main().scrollX, mark) << width;
        EXPECT_LE(Main().scrollX - 16.0f, mark) << width;
    }
    // Elsewhere the same scroll changes no phase.
    Play.LevelNumber = 5;
    BossPhase.BossPhase10 = 2;
    // One step leads from 17540 to 17556, past the mark for this width, but the phase belongs to
    // level 10 and stays as it is on level 5.
    Scroll(17540, 1184);
    ScrollCameraRight();
    EXPECT_EQ(BossPhase.BossPhase10, 2);
}

TEST_F(CameraTest, ABossEntryThatCannotScrollEndsWhereTheCameraStops) {
    Play.LevelNumber = 10;
    struct Case {
        const char* name;
        int extentX;
        int factorX;
        float start;
        int fadeTicks;
        int phaseAfter;
    } cases[] = {
        // A layer 2000 pixels wide stops the camera at 1359 pixels, short of the mark.
        {"stopped by the extent", 20000, 16, 13600, 0, 3},
        {"still moving", 20000, 16, 13000, 0, 2},
        {"a main factor of 0", 40000, 0, 13000, 0, 3},
        {"the level-start fade holds everything", 20000, 16, 13600, 3, 2},
    };
    for (const Case& c : cases) {
        Layers(c.extentX, 4800);
        // Layers has just set the main factor to 16, so the case's own factor must be written
        // after it. With a factor of 0 the layer has plenty of room, yet the camera gets nowhere
        // and the entry must end all the same.
        Main().factorX = c.factorX;
        Scroll(c.start, 1184);
        BossPhase.BossPhase10 = 2;
        BossPhase.BossPhaseTicks = 9;
        // The fade is a wait and not a stop: the camera stands at its limit here too, but the
        // phase and its ticks must stay untouched until the fade is over.
        SceneEffects.LevelStartFadeTicks = c.fadeTicks;
        ScrollCameraRight();
        EXPECT_EQ(BossPhase.BossPhase10, c.phaseAfter) << c.name;
        EXPECT_EQ(BossPhase.BossPhaseTicks, c.phaseAfter == 3 ? 0 : 9) << c.name;
    }
    // In the boss stage a stopped camera is just a stopped camera.
    SceneEffects.LevelStartFadeTicks = 0;
    BossPhase.BossPhase10 = 4;
    Scroll(13600, 1184);
    Main().factorX = 16;
    ScrollCameraRight();
    EXPECT_EQ(BossPhase.BossPhase10, 4);
}

TEST_F(CameraTest, TheMenuSceneScrollsRightAtHalfStepsWithoutMoodOrTilt) {
    Play.LevelNumber = 12;
    Layers(6720, 5120);
    Scroll(0, 0);
    LevelFlow.DemoActive = 1;
    Repeat(ScrollCameraRight, 100);
    // 31 pixels of room at 0.8 a step: 39 steps.
    EXPECT_EQ(Main().scrollX, 312.0f);
    EXPECT_EQ(Far().scrollX, 39 * 2.0f);  // factor 5 halves to 2
    EXPECT_EQ(CameraPosition.CameraX, 312);
    EXPECT_EQ(Combos.MascotMood, -1);
    EXPECT_EQ(SpriteHolders.CrosshairTilt, 90);
    EXPECT_EQ(CameraMotion.CameraScrollRequest, 0);
    // Left keeps the whole step there.
    ScrollCameraLeft();
    // The left step is the full 16, from 312 to 296, and unlike the right step here it sets the
    // mood.
    EXPECT_EQ(Main().scrollX, 296.0f);
    EXPECT_EQ(CameraPosition.CameraX, 296);
    EXPECT_EQ(Combos.MascotMood, 3);
}

TEST_F(CameraTest, AnEarthquakeShakesSixtyOneStepsWithDoubleStepsInItsMiddle) {
    CameraMotion.QuakeActive = 1;
    CameraMotion.QuakeTicks = 60;
    // Step k runs at QuakeTicks 60 - k; GameTick 11 + k puts step 1 on a right shake.
    std::vector<std::pair<int, int>> moves;
    // Counts the calls that find the earthquake running. QuakeTicks goes from 60 down to 0, which
    // makes 61 steps, and the step that takes it to -1 ends the quake.
    int active = 0;
    for (int k = 0; k < 70; ++k) {
        StepClocks.GameTick = static_cast<uint64_t>(11 + k);
        const int x = CameraPosition.CameraX, y = CameraPosition.CameraY;
        active += CameraMotion.QuakeActive;
        UpdateEarthquake();
        // The camera counters are compared before and after each call and divided by 16, so an
        // entry is the number of steps made: 2 for a double shake, negative for left or up.
        moves.emplace_back((CameraPosition.CameraX - x) / 16, (CameraPosition.CameraY - y) / 16);
    }
    EXPECT_EQ(active, 61);
    EXPECT_EQ(CameraMotion.QuakeActive, 0);
    EXPECT_EQ(CameraMotion.QuakeTicks, -1);
    // Shakes follow GameTick in a cycle of 12: right at 0, left at 3, down at 6 and up at 9. Step
    // 37 is tick 48, a right shake, still double with 23 quake ticks left; step 40 has 20 left and
    // is single. Steps 61 and 64 would shake if the quake had not ended.
    struct Expect {
        int k;
        int dx, dy;
    } expected[] = {
        {0, 0, 0},   {1, 2, 0},   {2, 0, 0},   {4, -2, 0}, {7, 0, 2},
        {10, 0, -2}, {37, 2, 0},  {40, -1, 0}, {43, 0, 1}, {46, 0, -1},
        {49, 1, 0},  {58, 0, -1}, {60, 0, 0},  {61, 0, 0}, {64, 0, 0},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(moves[e.k].first, e.dx) << e.k;
        EXPECT_EQ(moves[e.k].second, e.dy) << e.k;
    }
}

TEST_F(CameraTest, AnEarthquakeAtALimitLeavesThatAxisStill) {
    // The layer is as wide as the screen but taller, so sideways shakes have no room while
    // vertical ones do.
    Layers(6400, 7200);
    Scroll(0, 1184);
    CameraMotion.QuakeActive = 1;
    CameraMotion.QuakeTicks = 60;
    for (int k = 0; k < 61; ++k) {
        StepClocks.GameTick = static_cast<uint64_t>(k);
        UpdateEarthquake();
        EXPECT_EQ(CameraPosition.CameraX, 0) << k;
    }
    EXPECT_EQ(CameraMotion.QuakeActive, 0);
    EXPECT_NE(Combos.MascotMood, -1);    // the horizontal shakes still look around
    // Down shakes fall on ticks 6, 18, 30, 42 and 54 and up shakes three ticks after each. Both
    // steps of such a pair have the same size, so the view ends where it began.
    EXPECT_EQ(Main().scrollY, 1184.0f);  // down and up shakes balance out
}

// The camera as the logic call drives it in play.
class CameraLogicStepTest : public CameraTest {
protected:
    void SetUp() override {
        // The general reset runs first so that the camera fixture's own values, such as the held
        // keys and the layers, are the ones that remain. TearDown undoes the two in the opposite
        // order.
        ResetForLogicCalls();
        CameraTest::SetUp();
        App.AppState = kStatePlaying;
    }
    void TearDown() override {
        CameraTest::TearDown();
        RestoreAfterLogicCalls();
    }
};

TEST_F(CameraLogicStepTest, EdgeScrollingRunsOncePerCallOnlyInOpenPlay) {
    struct Case {
        const char* name;
        int state;
        uint8_t menu, frozen;
        short request;
        int cameraX;
    } cases[] = {
        {"play", kStatePlaying, 0, 0, 0, 32},      {"menu open", kStatePlaying, 1, 0, 0, 0},
        {"frozen", kStatePlaying, 0, 1, 0, 0},     {"request pending", kStatePlaying, 0, 0, 1, 0},
        {"main menu", kStateMainMenu, 0, 0, 0, 0}, {"panels", kStateLevelPanels, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case needs the complete fixture afresh, as a logic call changes much more than the
        // camera, so both functions are called by hand inside the loop.
        TearDown();
        SetUp();
        App.AppState = c.state;
        MenuCommands.MainMenuShown = c.menu;
        StepClocks.WorldFrozen = c.frozen;
        CameraMotion.CameraScrollRequest = c.request;
        // The pointer at 630 is in the outer band, which gives two steps of 16. The expected 32
        // therefore means edge scrolling ran once in the call; run once per logic step it would
        // give 64.
        StepClocks.TimerTicks = 25;  // two steps in this call
        MainWindow.MouseX = 630;
        GameLogicFrame();
        EXPECT_EQ(CameraPosition.CameraX, c.cameraX) << c.name;
    }
}

TEST_F(CameraLogicStepTest, TheDemoRequestIsServedOncePerCallAndTheQuakeEveryStep) {
    LevelFlow.DemoActive = 1;
    CameraMotion.CameraScrollRequest = 1;
    CameraMotion.QuakeActive = 1;
    CameraMotion.QuakeTicks = 60;
    StepClocks.TimerTicks = 25;
    GameLogicFrame();
    EXPECT_EQ(StepClocks.GameTick, 2u);
    // The earthquake counts down in both logic steps, from 60 to 58, whereas the demo's request
    // moves the camera by a single step of 16.
    EXPECT_EQ(CameraMotion.QuakeTicks, 58);
    // One left step of the request; the quake's steps at ticks 1 and 2 shake nothing.
    EXPECT_EQ(CameraPosition.CameraX, -16);
}

class AmbientSoundTest : public CameraTest {
protected:
    static constexpr int kNearSlot = 7;
    static constexpr int kFarSlot = 8;

    void SetUp() override {
        CameraTest::SetUp();
        sys::AudioNullFailOpen(0);
        // The timers may already be running from an earlier test, so they are set up only if
        // needed. SoundInit has to succeed before sample buffers can be made.
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);
        for (int slot : {kNearSlot, kFarSlot}) {
            // Each slot gets 441 samples at 44100 Hz, a hundredth of a second of a constant level.
            // Two separate slots let a test tell which of two sounds was chosen.
            const std::vector<uint8_t> pcm = qftool::WavPcmBytes(std::vector<int16_t>(441, 100));
            ASSERT_EQ(SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                                         SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                      0);
        }
        // Creating the buffers may have left calls in the log. Clearing it here means the tests
        // count just the calls made by the code they run.
        sys::AudioNullClearCalls();
        GameSrand(1);
        // Volume and pan depend on where a sound lies on the screen, so the display width is fixed
        // at 640 for the test and put back afterwards.
        savedDisplayWidth_ = Video.DisplayWidth;
        Video.DisplayWidth = 640;
    }
    void TearDown() override {
        SoundShutdown();
        sys::AudioNullClearCalls();
        ComboTables.BkgSounds.fill(BkgSound{});
        Video.DisplayWidth = savedDisplayWidth_;
        CameraTest::TearDown();
    }
    int savedDisplayWidth_ = 0;
    static int Handle(int slot) { return SampleSlotTable[slot].deviceBuffer; }
    static std::vector<sys::AudioCall> Calls(sys::AudioCallKind kind, int handle) {
        std::vector<sys::AudioCall> out;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            if (c.kind == kind && c.handle == handle) out.push_back(c);
        return out;
    }
    static int Plays() {
        int n = 0;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            n += c.kind == sys::AudioCallKind::Play;
        return n;
    }
};

TEST_F(AmbientSoundTest, WithoutBackgroundSoundsNothingPlaysAndTheDeadlineStays) {
    // The random state is compared before and after: without background sounds no number may be
    // drawn, or the other users of the same generator would get a different sequence.
    const uint32_t state = GameRandState();
    for (uint64_t t : {0ull, 300ull, 301ull, 5000ull}) {
        StepClocks.GameTick = t;
        PlayAmbientSound();
    }
    EXPECT_EQ(CameraMotion.AmbientDeadline, 300u);
    EXPECT_EQ(Plays(), 0);
    EXPECT_EQ(GameRandState(), state);
}

TEST_F(AmbientSoundTest, ASoundPlaysAfterItsDeadlineFromItsPlaceOnTheScreen) {
    // The view's left edge is at 960.5 pixels: 1280 is on screen at x 319 (truncated), 1100
    // at 139.
    Scroll(9605, 1184);
    ComboTables.BkgSounds[0] = BkgSound{kNearSlot, 80, 1280, 100};
    ComboTables.BkgSounds[1] = BkgSound{kFarSlot, 60, 1100, 300};
    ComboTables.BkgSoundCount = 2;

    // The deadline itself is still too early; a sound needs a tick above it, so 300 is silent and
    // 301 plays.
    StepClocks.GameTick = 300;
    PlayAmbientSound();
    EXPECT_EQ(Plays(), 0);

    // The same seed is used twice: first to work out the two draws in advance, then for the real
    // call. The order matters, because the gap is drawn before the choice of sound.
    GameSrand(5);
    const int gap = GameRand() % 120;
    const int pick = GameRand() % 2;
    GameSrand(5);
    StepClocks.GameTick = 301;
    PlayAmbientSound();
    EXPECT_EQ(CameraMotion.AmbientDeadline, 301u + 120u + static_cast<uint64_t>(gap));
    const int slot = pick == 0 ? kNearSlot : kFarSlot;
    ASSERT_EQ(Calls(sys::AudioCallKind::Play, Handle(slot)).size(), 1u);

    int volume = 0, pan = 0;
    if (pick == 0)
        ComputePositionalSound(80, 319, 100, &volume, &pan);
    else
        ComputePositionalSound(60, 139, 300, &volume, &pan);
    ASSERT_GT(volume, 0);
    const std::vector<sys::AudioCall> set = Calls(sys::AudioCallKind::SetVolume, Handle(slot));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].a, SoundVolumeToBuffer(volume));
    // A computed pan of 0 is stored in the slot as 1, so the expectation has to make the same
    // exception.
    EXPECT_EQ(SampleSlotTable[slot].pan, pan == 0 ? 1 : pan);

    // A sound far off the screen plays, silent.
    sys::AudioNullClearCalls();
    // Both entries get the same distant sound, so the random choice cannot affect the result.
    ComboTables.BkgSounds[0] = ComboTables.BkgSounds[1] = BkgSound{kFarSlot, 80, 9000, 100};
    StepClocks.GameTick = CameraMotion.AmbientDeadline + 1;
    PlayAmbientSound();
    const std::vector<sys::AudioCall> far = Calls(sys::AudioCallKind::SetVolume, Handle(kFarSlot));
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].a, sys::kAudioVolumeSilent);
}

TEST_F(AmbientSoundTest, SoundsComeTwoToFourSecondsApart) {
    ComboTables.BkgSounds[0] = BkgSound{kNearSlot, 80, 1280, 100};
    ComboTables.BkgSoundCount = 1;
    std::vector<uint64_t> played;
    for (uint64_t t = 0; t < 6000; ++t) {
        StepClocks.GameTick = t;
        // A sound is recognised by the audio log growing during the call, so the test does not
        // need to know which calls playing one makes.
        const size_t before = sys::AudioNullCalls().size();
        PlayAmbientSound();
        if (sys::AudioNullCalls().size() != before) played.push_back(t);
    }
    ASSERT_GE(played.size(), 20u);
    EXPECT_EQ(played[0], 301u);
    for (size_t i = 1; i < played.size(); ++i) {
        // A deadline lies 120 to 239 ticks after the last sound, and the next sound comes one tick
        // past it. That gives 121 to 240 ticks between two sounds.
        EXPECT_GE(played[i] - played[i - 1], 121u) << i;
        EXPECT_LE(played[i] - played[i - 1], 240u) << i;
    }
}

TEST_F(AmbientSoundTest, StopAllSoundsSilencesEffectsAndLeavesTheMusic) {
    ASSERT_EQ(SamplePlay(kNearSlot, 127, 128, 0), 0);
    ASSERT_EQ(SamplePlay(kFarSlot, 127, 128, 0), 0);
    // A stream on channel 2 and music on channel 5.
    for (int channel : {2, 5}) {
        // The two stream entries are filled in by hand and set playing, alike except for their
        // channel. What differs after the stop can then come only from the channel: number 2 is
        // released and number 5 keeps both its buffer and its playback.
        SoundStream& s = SoundStreamTable[channel];
        s.deviceBuffer = sys::AudioCreateBuffer(8820, 2, 44100, sys::AudioCapVolume);
        ASSERT_GT(s.deviceBuffer, 0);
        s.flags = SoundPlaying;
        sys::AudioPlay(s.deviceBuffer, true);
    }
    const int music = SoundStreamTable[5].deviceBuffer;
    LogicStep.SoundsPausedByFreeze = 1;
    Combos.AlarmPlaying = 1;
    Scoring.DoublePointsActive = 1;
    GameHud::AddBonus(5);
    // Draining is switched off after the bonus is added, so the 1 checked at the end has to come
    // from StopAllSounds.
    HudData.draining = 0;

    StopAllSounds();

    EXPECT_NE(sys::AudioIsPlaying(Handle(kNearSlot)), 1);
    EXPECT_NE(sys::AudioIsPlaying(Handle(kFarSlot)), 1);
    EXPECT_EQ(SoundStreamTable[2].deviceBuffer, 0);
    EXPECT_EQ(SoundStreamTable[5].deviceBuffer, music);
    EXPECT_EQ(sys::AudioIsPlaying(music), 1);
    EXPECT_EQ(LogicStep.SoundsPausedByFreeze, 0);
    EXPECT_EQ(Combos.AlarmPlaying, 0);
    EXPECT_EQ(Scoring.DoublePointsActive, 0);
    EXPECT_EQ(HudData.draining, 1);  // the meter runs down from here
}

}  // namespace
