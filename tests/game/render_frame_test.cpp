#include "game/render_frame.h"

#include <string>
#include <vector>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/level_flow.h"
#include "game/level_load.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "platform/window_proc.h"
#include "scene_fixture.h"
#include "sys/video_manual.h"

namespace {

std::vector<std::string> g_calls;
int g_f12Presses = 0;
int g_escPresses = 0;
int g_shots = 0;

// Expands to a lambda without captures, which is why the list it appends to has to be a global.
#define RECORD(name) [] { g_calls.push_back(name); }

// Starts from the default table, so an entry not replaced below keeps its default routine.
RenderFrameCalls Recording() {
    RenderFrameCalls c = DefaultRenderFrameCalls();
    // Each counter holds presses still to be reported. The comma expression takes one off and then
    // returns 0x80, so a counter of 1 answers a single query with "pressed" and later ones with 0.
    c.keyPressed = [](int code) -> uint8_t {
        if (code == kKeyF12 && g_f12Presses > 0) return --g_f12Presses, 0x80;
        if (code == kKeyEscape && g_escPresses > 0) return --g_escPresses, 0x80;
        return 0;
    };
    c.saveScreenshot = [](int w, int h, const uint16_t* p) {
        EXPECT_EQ(w, Startup.ScreenWidth);
        EXPECT_EQ(h, Startup.ScreenHeight);
        EXPECT_NE(p, nullptr);
        ++g_shots;
        return 0;
    };
    c.serveLevelLoadRequests = RECORD("serve");
    c.drawLoadingScreen = RECORD("loading");
    c.drawMenuSceneView = RECORD("menuScene");
    c.updateLevelStartFade = RECORD("fade");
    c.runIntroFilms = RECORD("films");
    c.drawPlayScene = RECORD("playScene");
    c.updatePanelParallax = RECORD("parallax");
    c.drawStarFields = RECORD("stars");
    c.drawStageOverlay = RECORD("overlay");
    c.drawCrosshair = RECORD("crosshair");
    c.drawCrosshairSprite = RECORD("crosshairSprite");
    c.drawGunSprite = RECORD("gun");
    c.runGameOverScreen = RECORD("gameOver");
    c.advanceAfterStatistics = RECORD("statistics");
    c.drawPanelView = RECORD("panel");
    c.runFadeTransition = RECORD("fadeTransition");
    c.drawBossKeyScreen = RECORD("bossKey");
    c.bossKeyEventPump = RECORD("eventPump");
    return c;
}

using Calls = std::vector<std::string>;

class RenderFrameTest : public SceneTest {
protected:
    // Weapon 1 with the crosshair shown is the baseline in which play draws both the crosshair
    // sprite and the gun. The counters and the list are globals, so they are cleared here to keep
    // one test from leaking into the next.
    void SetUp() override {
        SceneTest::SetUp();
        RenderCalls = Recording();
        g_calls.clear();
        g_f12Presses = g_escPresses = g_shots = 0;
        Rendering.CrosshairShown = 1;
        Weapons.CurrentWeapon = 1;
    }
    // Runs one frame in the given state and returns the names recorded. The state is written again
    // on every call, so an earlier frame cannot change it. A leading "serve" is removed, so
    // expected lists name only what follows it, and an empty list does not mean that load requests
    // went unserved.
    Calls Frame(int state) {
        App.AppState = state;
        g_calls.clear();
        RenderFrame();
        Calls out = g_calls;
        if (!out.empty() && out.front() == "serve") out.erase(out.begin());
        return out;
    }
};

TEST_F(RenderFrameTest, EachStateRunsItsRoutines) {
    const Calls play = {"playScene",       "parallax", "stars", "overlay",
                        "crosshairSprite", "gun",      "fade"};
    const struct {
        int state;
        Calls calls;
    } table[] = {
        {kStateMainMenu, {"menuScene", "fade"}},
        {kStateIntroFilms, {"films"}},
        {kStatePlaying, play},
        {3, {}},
        {kStateGameOver, {"gameOver"}},
        {kStateLoading, {"loading"}},
        {kStateLevelLoaded, {}},
        {kStateLevelPanels, {"panel"}},
        {kStateFading, {"fadeTransition"}},
        {kStateBossKey, {"bossKey", "eventPump"}},
        {42, {}},
    };
    for (const auto& row : table) EXPECT_EQ(Frame(row.state), row.calls) << "state " << row.state;
    // Raised only after the table has run, because its level panels row expects the panel without
    // the statistics step before it.
    Panels.LevelStatsActive = 1;
    EXPECT_EQ(Frame(kStateLevelPanels), (Calls{"statistics", "panel"}));
}

// A still picture asked for by the logic is drawn from the scene at the next frame of a
// panel's state, once, before the panel's own drawing; any other state drops the request.
TEST_F(RenderFrameTest, APendingSceneCaptureDrawsTheSceneOnceUnderThePanel) {
    // In the main menu and fading rows both lists are equal, so only the check that the flag is
    // back to 0 shows that the request was dropped.
    const struct {
        int state;
        Calls first;
        Calls next;
    } table[] = {
        {kStateGameOver, {"playScene", "stars", "gameOver"}, {"gameOver"}},
        {kStateLevelPanels, {"playScene", "stars", "panel"}, {"panel"}},
        {kStateMainMenu, {"menuScene", "fade"}, {"menuScene", "fade"}},
        {kStateFading, {"fadeTransition"}, {"fadeTransition"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.state);
        Rendering.SceneCapturePending = 1;
        EXPECT_EQ(Frame(row.state), row.first);
        EXPECT_EQ(Rendering.SceneCapturePending.load(), 0);
        EXPECT_EQ(Frame(row.state), row.next);
    }
}

TEST_F(RenderFrameTest, CrosshairAndGunRulesOfPlay) {
    const Calls scene = {"playScene", "parallax", "stars", "overlay"};
    // Places the extra calls between the overlay and the closing fade, so the comparison fixes
    // their position as well as their presence.
    auto with = [&](Calls extra) {
        Calls c = scene;
        c.insert(c.end(), extra.begin(), extra.end());
        c.push_back("fade");
        return c;
    };
    EXPECT_EQ(Frame(kStatePlaying), with({"crosshairSprite", "gun"}));
    Weapons.CurrentWeapon = kWeaponLaser;
    EXPECT_EQ(Frame(kStatePlaying), with({"crosshairSprite"}));
    Weapons.CurrentWeapon = 1;
    // With the menu shown over play, the plain crosshair replaces the sprite and the gun is left
    // out, even though the weapon is one that normally draws it.
    MenuCommands.MainMenuShown = 1;
    EXPECT_EQ(Frame(kStatePlaying), with({"crosshair"}));
    MenuCommands.MainMenuShown = 0;
    // Each flag is raised alone and lowered again, which shows that any one of them is enough to
    // hide both crosshair and gun.
    uint8_t* blockers[] = {&LevelFlow.DemoActive, &Panels.LevelStatsActive, &Panels.LevelEndLock};
    for (uint8_t* flag : blockers) {
        *flag = 1;
        EXPECT_EQ(Frame(kStatePlaying), with({}));
        *flag = 0;
    }
    MainWindow.CrosshairInWindow = 0;
    EXPECT_EQ(Frame(kStatePlaying), with({}));
    MainWindow.CrosshairInWindow = 1;
    Rendering.CrosshairShown = 0;
    EXPECT_EQ(Frame(kStatePlaying), with({}));
}

TEST_F(RenderFrameTest, NothingIsDrawnDuringAChangeOrWithoutTheTarget) {
    LogicStep.DisplayChanging = 1;
    EXPECT_EQ(Frame(kStatePlaying), Calls{});
    LogicStep.DisplayChanging = 0;
    LevelFlow.LevelFlowBusy = 1;
    EXPECT_EQ(Frame(kStatePlaying), Calls{});
    EXPECT_EQ(Frame(kStateLoading), (Calls{"loading"}));  // the loading screen still shows
    LevelFlow.LevelFlowBusy = 0;
    // A target that is already locked is used without a new lock, so it has to be released first
    // or the injected fault would never be met.
    UnlockRenderTarget();
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(Frame(kStatePlaying), Calls{});
    // Seven is the full play list: scene, parallax, stars, overlay, crosshair sprite, gun and
    // fade.
    EXPECT_EQ(Frame(kStatePlaying).size(), 7u);  // the next frame draws again
}

TEST_F(RenderFrameTest, OneScreenshotPerF12PressInEveryState) {
    for (int state : {kStateMainMenu, kStateIntroFilms, kStatePlaying, kStateLoading, kStateFading,
                      kStateBossKey, kStateGameOver, kStateLevelPanels}) {
        // Releasing the target makes each state start from an unlocked one, so the screenshot
        // cannot rely on a lock left by the previous pass.
        UnlockRenderTarget();
        g_shots = 0;
        g_f12Presses = 1;
        Frame(state);
        Frame(state);  // the key was pressed once
        EXPECT_EQ(g_shots, 1) << "state " << state;
    }
    // Already locked by an earlier step: taken without a second lock, and the frame draws.
    g_shots = 0;
    g_f12Presses = 1;
    EXPECT_EQ(Frame(kStatePlaying).size(), 7u);
    EXPECT_EQ(g_shots, 1);
}

TEST_F(RenderFrameTest, NoScreenshotWhenTheTargetCannotBeLocked) {
    UnlockRenderTarget();
    // The fault count is 2, not 1, so a second lock attempt within the same frame fails too and
    // cannot rescue the screenshot.
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 2);
    g_f12Presses = 1;
    Frame(kStatePlaying);
    EXPECT_EQ(g_shots, 0);
    EXPECT_EQ(Rendering.BackgroundBusy, 0);
}

TEST_F(RenderFrameTest, ScreenshotCopiesTheView) {
    static uint16_t seen = 0;
    // Index 641 is 1 * 640 + 1, so the copy is expected to have rows of 640 pixels with no
    // padding, whatever the pitch of the target.
    RenderCalls.saveScreenshot = [](int, int, const uint16_t* p) {
        seen = p[641];  // (1, 1) of the view
        return 0;
    };
    // The pixel is written directly into the target, so the lock must succeed first; ASSERT stops
    // the test before the write if it does not. The source index adds the view offsets and uses
    // the target's pitch, so a copy that ignored either would miss the marked pixel when they
    // differ from the plain layout.
    ASSERT_EQ(LockRenderTarget(), 0);
    Video.RenderTargetPixels[static_cast<size_t>(Video.ViewOffsetY + 1) * Video.RenderTargetPitch +
                             Video.ViewOffsetX + 1] = 0xABCD;
    g_f12Presses = 1;
    Frame(kStateLevelLoaded);
    EXPECT_EQ(seen, 0xABCD);
}

TEST_F(RenderFrameTest, PendingLoadStepsRunOnceEach) {
    // The real routine replaces the recorder here, since the test looks at the pending flags it
    // clears and not at the call list.
    RenderCalls.serveLevelLoadRequests = ServeLevelLoadRequests;
    LevelLoader.SpawnElementsPending = 1;
    LevelLoader.BuildLayersPending = 1;
    Frame(kStateLoading);
    EXPECT_EQ(LevelLoader.SpawnElementsPending, 0);
    EXPECT_EQ(LevelLoader.BuildLayersPending, 0);
}

TEST_F(RenderFrameTest, GameOverEndsOnEscClickOrDeadlineOnly) {
    static int returns = 0;
    static int clicks = 0;
    RenderCalls.runGameOverScreen = RunGameOverScreen;
    RenderCalls.returnToMenuFromNetGame = [] { ++returns; };
    // Only mask 1 is answered, and each armed click is reported once, like the key counters.
    RenderCalls.mouseButtonPressed = [](int mask) {
        return mask == 1 && clicks > 0 ? (--clicks, 1) : 0;
    };
    returns = clicks = 0;
    Rendering.GameOverDeadline = 180;
    // The loop counter is the clock itself, so frames run at ticks 0 to 180. With the deadline at
    // 180, the last of them shows that the tick must pass the deadline, not just reach it.
    for (StepClocks.UiTick = 0; StepClocks.UiTick <= 180; ++StepClocks.UiTick)
        Frame(kStateGameOver);
    EXPECT_EQ(returns, 0);  // not a tick before the deadline
    StepClocks.UiTick = 181;
    Frame(kStateGameOver);
    EXPECT_EQ(returns, 1);
    // The clock goes back below the deadline so that the next two returns can come only from Esc
    // and the click. The final frame has neither, and the count stays at 3.
    StepClocks.UiTick = 10;
    g_escPresses = 1;
    Frame(kStateGameOver);
    EXPECT_EQ(returns, 2);
    clicks = 1;
    Frame(kStateGameOver);
    EXPECT_EQ(returns, 3);
    Frame(kStateGameOver);
    EXPECT_EQ(returns, 3);
}

}  // namespace
