/*
 * Draws one view per call into the work surface, choosing what to draw by AppState. RenderFrame
 * takes the screenshot and serves the loader first, then makes sure the render target is locked
 * before it hands over to the state's drawer through the RenderCalls table. Drawers that blit
 * whole surfaces release the lock for the blit and take it back before anything writes through
 * RenderTargetPixels, so a new drawer has to leave the target locked as well. Within a view the
 * order of calls is the stacking order: scene first, then overlays, then the crosshair.
 */
#include "game/render_frame.h"

#include <array>
#include <cstdio>

#include "frontend/credits_screen.h"
#include "frontend/game_hud.h"
#include "frontend/high_score_board.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/game_events.h"
#include "game/intro_films.h"
#include "game/level_flow.h"
#include "game/level_load.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/scene_draw.h"
#include "game/screenshot.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/display.h"
#include "graphics/outlined_text.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "platform/input.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"

RenderingState Rendering;

namespace {

// The main menu's product notice: font 3 of the large family, its pen at the left edge and
// 30 pixels above the bottom (450 at 640 x 480, 570 at 800 x 600).
constexpr int kNoticeFont = 3;
// Measured from the view's left edge, so ViewOffsetX is added when the notice is drawn.
constexpr int kNoticeX = 8;
constexpr int kNoticeRise = 30;

// The screenshot's own copy of the view: the shared load buffer may hold a sound being read
// while the loading pump runs frames.
std::array<uint16_t, static_cast<size_t>(kBmpMaxWidth) * kBmpMaxHeight> ScreenshotPixels;

// The pixel pointer doubles as the lock flag: it is taken to be null while the target is unlocked.
bool TargetLocked() {
    return Video.RenderTargetPixels != nullptr;
}

void TakeScreenshot() {
    Rendering.BackgroundBusy = 1;
    // LockRenderTarget answers 0 on success. A lock taken here is not released at the end;
    // RenderFrame tests for it before locking again.
    if (TargetLocked() || LockRenderTarget() == 0) {
        // Both ends of the copy are checked: the screen must fit the fixed ScreenshotPixels array,
        // and the view at its offset must lie inside the work surface. A 640 wide view at offset
        // 100 needs a pitch of at least 740. If any test fails, no picture is saved.
        const bool fits = Startup.ScreenWidth > 0 && Startup.ScreenHeight > 0 &&
                          Startup.ScreenWidth <= kBmpMaxWidth &&
                          Startup.ScreenHeight <= kBmpMaxHeight && Video.ViewOffsetX >= 0 &&
                          Video.ViewOffsetY >= 0 &&
                          Video.ViewOffsetX + Startup.ScreenWidth <= Video.RenderTargetPitch &&
                          Video.ViewOffsetY + Startup.ScreenHeight <= kWorkSurfaceSize;
        if (fits) {
            // The destination pitch is the screen width, so the rows are packed without gaps, as
            // saveScreenshot gets no pitch of its own.
            BlitRect16(Video.ViewOffsetX, Video.ViewOffsetY, Startup.ScreenWidth,
                       Startup.ScreenHeight, Video.RenderTargetPitch, Video.RenderTargetPixels, 0,
                       0, Startup.ScreenWidth, ScreenshotPixels.data(), 0);
            RenderCalls.saveScreenshot(Startup.ScreenWidth, Startup.ScreenHeight,
                                       ScreenshotPixels.data());
        }
    }
    Rendering.BackgroundBusy = 0;
}

// Answers nullptr for a slot outside the table as well as for an empty one, so callers need a
// single test.
Sprite* SpriteAt(int slot) {
    if (slot < 0 || slot >= kSpriteTableSize) return nullptr;
    return Sprites.SpriteTable[slot];
}

void DrawSpriteSlot(int slot) {
    if (Sprite* s = SpriteAt(slot)) s->Draw();
}

void DrawStarFields() {
    for (StarField& field : StarFieldSet.StarFields)
        field.StarFieldDraw(Video.RenderTargetPitch, Video.RenderTargetPixels);
}

void DrawCrosshairSprite() {
    // The crosshair always shows its soft edge, whatever the detail setting.
    const uint8_t alpha = Sprites.AlphaSpritesEnabled;
    // The flag is shared by all sprite drawing, so the player's setting is put back straight after
    // this one sprite.
    Sprites.AlphaSpritesEnabled = 1;
    DrawSpriteSlot(Rendering.CrosshairSpriteSlot);
    Sprites.AlphaSpritesEnabled = alpha;
}

void DrawGunSprite() {
    DrawSpriteSlot(Rendering.GunSpriteSlot);
}

// Keeps events moving while the boss key screen covers the game. Received events are applied
// before the local ones are merged and sent, and the local queue is emptied last, once its events
// have been passed on.
void BossKeyEventPump() {
    MergeReceivedEvents();
    ApplyEvents();
    MergeLocalEvents();
    SendEvents(true);
    GameEvents.LocalQueue.count = 0;
}

void DrawPlayState() {
    RenderCalls.drawPlayScene();
    RenderCalls.updatePanelParallax();
    RenderCalls.drawStarFields();
    RenderCalls.drawStageOverlay();
    // Outside software mode the crosshair and gun sprites are drawn with the target unlocked. It
    // is locked again below, before the level-start fade.
    if (!Sprites.SoftwareDrawMode) UnlockRenderTarget();
    if (!LevelFlow.DemoActive && !Panels.LevelStatsActive && Rendering.CrosshairShown &&
        !Panels.LevelEndLock && MainWindow.CrosshairInWindow) {
        // With the menu open over the game the menu's pointer replaces the aiming sprites. The
        // laser is drawn without a gun sprite.
        if (MenuCommands.MainMenuShown) {
            RenderCalls.drawCrosshair();
        } else {
            RenderCalls.drawCrosshairSprite();
            if (Weapons.CurrentWeapon != kWeaponLaser) RenderCalls.drawGunSprite();
        }
    }
    if (!Sprites.SoftwareDrawMode) LockRenderTarget();
    RenderCalls.updateLevelStartFade();
}

// The play frame as it was drawn, without what flies over it: the scene, the stars, the
// weapon board and the HUD in its current mode.
void CaptureScene() {
    RenderCalls.drawPlayScene();
    RenderCalls.drawStarFields();
    if (!HudData.LevelEndHudActive) WeaponPanel::Draw();
    // UpdateHudClock is not called here, unlike in DrawStageOverlay, so a capture does not advance
    // the HUD clock.
    GameHud::Draw();
    CaptureBackBuffer();
}

// Only the part of the view that lies inside a surface of width x height.
void BlitBackground(bool keyed) {
    if (!BackgroundSurface.surface) return;
    const int w = sys::SurfaceWidth(BackgroundSurface.surface);
    const int h = sys::SurfaceHeight(BackgroundSurface.surface);
    // The smaller of view and surface wins on each axis: an 800 x 600 view over a 640 x 480
    // picture copies 640 x 480 and leaves the rest of the view untouched.
    const int right = Startup.ScreenWidth < w ? Startup.ScreenWidth : w;
    const int bottom = Startup.ScreenHeight < h ? Startup.ScreenHeight : h;
    if (right <= 0 || bottom <= 0) return;
    if (keyed)
        BackgroundSurface.BltKeyed(Video.ViewOffsetX, Video.ViewOffsetY, 0, 0, right, bottom);
    else
        BackgroundSurface.BltOpaque(Video.ViewOffsetX, Video.ViewOffsetY, 0, 0, right, bottom);
}

}  // namespace

// The entries are matched to the fields of RenderFrameCalls by position. Many share the type void
// (*)(), so two swapped names would still compile and run the wrong routine; change both lists
// together.
RenderFrameCalls DefaultRenderFrameCalls() {
    return RenderFrameCalls{
        KeyPressed,        MouseButtonPressed,     ReturnToMenuFromNetGame,
        SaveScreenshot,    ServeLevelLoadRequests, DrawLoadingScreen,
        DrawMenuSceneView, UpdateLevelStartFade,   RunIntroFilms,
        DrawPlayScene,     UpdatePanelParallax,    DrawStarFields,
        DrawStageOverlay,  DrawCrosshair,          DrawCrosshairSprite,
        DrawGunSprite,     RunGameOverScreen,      AdvanceAfterStatistics,
        DrawPanelView,     RunFadeTransition,      DrawBossKeyScreen,
        BossKeyEventPump,
    };
}
RenderFrameCalls RenderCalls = DefaultRenderFrameCalls();

void ResetRenderFrameState() {
    Rendering = RenderingState{};
    RenderCalls = DefaultRenderFrameCalls();
}

void ResetRenderFrameLevelState() {
    Rendering.SnowOnScene = 0;
    Rendering.CrosshairShown = 0;
}

// Reads LevelNumber and MainLayer, so both must already belong to the new level.
void ResetCloseUpView() {
    Rendering.CloseUpLayer = Play.LevelNumber == kMenuSceneLevel ? LayerTables.MainLayer + 1 : 3;
    Rendering.MenuSceneCloseUp = 0;
}

// The text lives in one static buffer that the next call rewrites; a long version tag is cut to
// fit its 64 bytes.
const char* ProductNotice() {
    static char notice[64];
    std::snprintf(notice, sizeof notice, "Quillfray 2 %s", Startup.VersionTag);
    return notice;
}

void RenderFrame() {
    // Taken before this call draws anything, so the picture shows the view already in the work
    // surface. It works in every state, loading included.
    if (RenderCalls.keyPressed(kKeyF12)) TakeScreenshot();
    // Spawning and the tile build: the loader's two deferred steps, each served once.
    RenderCalls.serveLevelLoadRequests();

    // Tested ahead of the busy flags and the lock, so the loading screen still appears while
    // either flag is set; its drawer takes the lock itself.
    if (App.AppState == kStateLoading) {
        RenderCalls.drawLoadingScreen();
        return;
    }
    if (LogicStep.DisplayChanging || LevelFlow.LevelFlowBusy) return;
    // A failed lock skips the frame. A pending scene capture stays pending, because it is taken
    // only after this point.
    if (!TargetLocked() && LockRenderTarget() != 0) return;

    // The exchange reads and clears the request in one step. A request met in any other state is
    // dropped, not kept for later.
    if (Rendering.SceneCapturePending.exchange(0) != 0) {
        // Drawn and captured here, where rendering happens; the panel's own drawing covers it.
        if (App.AppState == kStateGameOver || App.AppState == kStateLevelPanels) CaptureScene();
    }
    switch (App.AppState) {
        case kStateMainMenu:
            RenderCalls.drawMenuSceneView();
            RenderCalls.updateLevelStartFade();
            break;
        case kStateIntroFilms:
            RenderCalls.runIntroFilms();
            break;
        case kStatePlaying:
            DrawPlayState();
            break;
        case kStateGameOver:
            RenderCalls.runGameOverScreen();
            break;
        case kStateLevelPanels:
            if (Panels.LevelStatsActive) RenderCalls.advanceAfterStatistics();
            RenderCalls.drawPanelView();
            break;
        case kStateFading:
            RenderCalls.runFadeTransition();
            break;
        case kStateBossKey:
            RenderCalls.drawBossKeyScreen();
            RenderCalls.bossKeyEventPump();
            break;
        default:
            break;
    }
}

void DrawMenuSceneView() {
    if (Rendering.MenuSceneCloseUp) {
        // The layer, the mascot and the snow are drawn unlocked; the overlay after them writes
        // through RenderTargetPixels and needs the lock back.
        UnlockRenderTarget();
        DrawLayer(Rendering.CloseUpLayer, true);
        const int frank = FindElementByName("FRANK");
        // Keeps the mascot 410 pixels above the bottom: y is 70 at height 480 and 190 at height
        // 600.
        if (frank >= 0) DrawElementSpriteAtScreen(frank, 0, Startup.ScreenHeight - 410);
        if (Rendering.SnowOnScene) {
            for (int plane = 0; plane < kSnowPlaneCount; ++plane) DrawSnowPlane(plane);
        }
        LockRenderTarget();
    } else {
        DrawPlayScene();
    }
    DrawStageOverlay();
    if (!Panels.LevelEndLock) DrawCrosshair();
}

void DrawStageOverlay() {
    if (App.AppState == kStateMainMenu) {
        if (Credits.CreditsShown) {
            CreditsScreen::Draw();
        } else if (MenuCommands.MainMenuShown && !LevelScripts.IntroStartPrompt) {
            MenuScreen::Draw();
            if (Video.RenderTargetPixels) {
                // At the left edge and 30 pixels above the bottom at both sizes.
                OutlinedTextDraw(0, 0xFFFF, OutlinedFont{FontsA[kNoticeFont].data()},
                                 Video.ViewOffsetX + kNoticeX,
                                 Video.ViewOffsetY + Startup.ScreenHeight - kNoticeRise,
                                 Video.RenderTargetPitch, Video.WorkHeight,
                                 Video.RenderTargetPixels, ProductNotice());
            }
        }
    } else if (App.AppState == kStatePlaying) {
        // Statistics, demo panels and the normal HUD exclude one another, in this order of
        // precedence.
        if (Panels.LevelStatsActive) {
            AdvanceAfterStatistics();
        } else if (LevelFlow.DemoActive) {
            CycleDemoPanels();
        } else {
            if (!HudData.LevelEndHudActive) WeaponPanel::Draw();
            UpdateHudClock();
            GameHud::Draw();
            if (MenuCommands.MainMenuShown) MenuScreen::Draw();
        }
    }
    // Drawn last and outside the state tests, so the board covers whichever overlay came before
    // it.
    if (Panels.HighScoreBoardShown) HighScoreBoard::Draw();
}

void DrawLoadingScreen() {
    UnlockRenderTarget();
    BlitBackground(true);
    LockRenderTarget();
    // In a network game the banner is shown while the start is awaited.
    if (!Play.SinglePlayerFlag && (GameEvents.WaitingForStart || Banner.WaitBannerShown)) {
        ScreenBanner::Run(0);
        ScreenBanner::ScrollDraw(0, 0);
    }
    if (App.LoadingScreenStarted) {
        if (LevelResources.LevelProgressOn)
            LoadingScreen::SetProgress(LevelResources.LoadingPercent);
        LoadingScreen::Draw();
    }
}

void RunGameOverScreen() {
    UnlockRenderTarget();
    BlitBackground(false);
    LockRenderTarget();
    ScreenBanner::Run(0);
    ScreenBanner::ScrollDraw(0, 0);
    // Escape, the mouse button or the deadline ends the screen. The comparison is strict, so the
    // tick equal to the deadline still shows it.
    if (RenderCalls.keyPressed(kKeyEscape) || RenderCalls.mouseButtonPressed(1) ||
        StepClocks.UiTick > Rendering.GameOverDeadline)
        RenderCalls.returnToMenuFromNetGame();
}

void DrawPanelView() {
    UnlockRenderTarget();
    BlitBackground(false);
    LockRenderTarget();
    DrawActivePanel();
}

void DrawBossKeyScreen() {
    UnlockRenderTarget();
    BlitBackground(true);
    LockRenderTarget();
}
