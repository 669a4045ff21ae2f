// The render callback: serves the screenshot and the level loader's deferred steps, then
// draws the next view into the work surface by AppState after every present.
#pragma once

#include <cstdint>

#include "platform/input.h"
#include "platform/module_state.h"

struct RenderingState {
    // 1 while a screenshot is taken or a background-surface operation runs.
    uint8_t BackgroundBusy = 0;
    // The menu scene shows the mascot close up, with only CloseUpLayer behind it.
    uint8_t MenuSceneCloseUp = 0;
    int CloseUpLayer = 3;
    uint8_t SnowOnScene = 0;
    // The crosshair and gun sprites are drawn in play.
    uint8_t CrosshairShown = 0;
    int CrosshairSpriteSlot = 0;
    int GunSpriteSlot = 1;
    // UiTick at which the game-over screen ends by itself.
    uint64_t GameOverDeadline = 0;
    // The still picture behind a panel is taken at the next frame, from the play scene drawn
    // again, because the last frame has a banner or the level-start fade over the scene. Set by
    // the logic step, taken by the render callback.
    SharedValue<uint8_t> SceneCapturePending{0};
};
extern RenderingState Rendering;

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
// Its own global beside the state: a table of replaceable calls with its own defaults.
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
