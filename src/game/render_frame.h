// The render callback: serves the screenshot and the level loader's deferred steps, then
// draws the next view into the work surface by AppState after every present.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/input.h"

// 1 while a screenshot is taken or a background-surface operation runs.
extern uint8_t BackgroundBusy;
// The menu scene shows the mascot close up, with only CloseUpLayer behind it.
extern uint8_t MenuSceneCloseUp;
extern int CloseUpLayer;
extern uint8_t SnowOnScene;
// The crosshair and gun sprites are drawn in play.
extern uint8_t CrosshairShown;
extern int CrosshairSpriteSlot;
extern int GunSpriteSlot;
// UiTick at which the game-over screen ends by itself.
extern uint64_t GameOverDeadline;
// The still picture behind a panel is taken at the next frame, from the play scene drawn
// again, because the last frame has a banner or the level-start fade over the scene. Set by
// the logic step, taken by the render callback.
extern std::atomic<uint8_t> SceneCapturePending;

void RenderFrame();

void DrawMenuSceneView();
void DrawStageOverlay();
void DrawLoadingScreen();
void RunGameOverScreen();
void DrawPanelView();
void DrawBossKeyScreen();

// The routines RenderFrame runs, as one table so tests can record which ones a state calls.
struct RenderFrameCalls {
    uint8_t (*keyPressed)(int code);
    int (*mouseButtonPressed)(int mask);
    void (*returnToMenuFromNetGame)();
    int (*saveScreenshot)(int width, int height, const uint16_t* pixels);
    void (*serveLevelLoadRequests)();
    void (*drawLoadingScreen)();
    void (*drawMenuSceneView)();
    void (*updateLevelStartFade)();
    void (*runIntroFilms)();
    void (*drawPlayScene)();
    void (*updatePanelParallax)();
    void (*drawStarFields)();
    void (*drawStageOverlay)();
    void (*drawCrosshair)();
    void (*drawCrosshairSprite)();
    void (*drawGunSprite)();
    void (*runGameOverScreen)();
    void (*advanceAfterStatistics)();
    void (*drawPanelView)();
    void (*runFadeTransition)();
    void (*drawBossKeyScreen)();
    void (*bossKeyEventPump)();
};
extern RenderFrameCalls RenderCalls;
RenderFrameCalls DefaultRenderFrameCalls();
// Back to the start-up state, the default routines included (tests).
void ResetRenderFrameState();
// What level start clears: no snow on the scene, no crosshair until the first shot frame.
void ResetRenderFrameLevelState();
// The menu scene's close-up layer (the one before its main layer) and no close-up shown yet.
void ResetCloseUpView();

// The game's name and version, drawn under the main menu.
const char* ProductNotice();
