// The loading screen and the gauge bars.
//
// LoadingScreen: shown while a level loads. The mascot runs along the bottom chasing a hen
// and fires at it once a lap, the logo drops in, a caption slides in and a row of eggs
// hatches left to right with the loading progress. After Finish the runner ends its lap,
// runner and hen leave, logo and caption fly out, and the callback gets 0 on every step
// from then on. Animate is one logic step, Draw one frame. One instance; main thread only.
//
// GaugeBar: a rainbow bar drawn into an Image16 of its owner, filled to a percentage (the
// boss energy bars of level 10).
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_image.h"
#include "frontend/menu_text.h"

class Sprite;

// What the loading screen reports: 0 everything has left after Finish, 2 the runner fires.
using LoadingEventFn = void (*)(int code);
constexpr int kLoadingEventDone = 0;
constexpr int kLoadingEventShot = 2;

constexpr int kLoadingCellMax = 48;
constexpr int kLoadingCellWidth = 20;

class GaugeBar {
public:
    GaugeBar() = default;
    virtual ~GaugeBar() = default;

    // pixels: an Image16 of (w + 2) x (h + 2) pixels, header included, owned by the caller.
    void Build(int w, int h, uint16_t* pixels, int percent);
    void Fill(int percent);

    int width = 0, height = 0;
    int lastColourIndex = 0;
    float hueStep = 2.0f;
    float hueAccumulator = 0.0f;
    std::array<uint16_t, 250> colourTable{};
    uint16_t* pixels = nullptr;
    // The sprite that draws the bar's picture (the level start's gauge sprite).
    Sprite* sprite = nullptr;
};
constexpr int kGaugeColourCount = 99;
constexpr uint16_t kGaugeFramePixel = 1;
constexpr uint16_t kGaugeEmptyPixel = 16;  // dark blue
constexpr int kBossGaugeCount = 5;

class LoadingScreen {
public:
    static void Start(int width, int height, const FontTable& fonts, const char* text,
                      LoadingEventFn onEvent);
    static void SetProgress(int percent);
    static void Finish();
    static void Animate();
    static void Draw();
    // Where the runner is, for the shot sound of event 2.
    static int RunnerX();

    // The screen's state, in its order.
    struct Fields {
        int screenWidth = 640, screenHeight = 480;
        int cellCount = 0;
        LoadingEventFn onEvent = nullptr;
        int finishing = 0;
        int progress = 0;
        int drop = 0;
        int henFrame = 0, runnerFrame = 0;
        int startX = -320;
        int groundY = 0;
        int jump = 0;
        int frameCounter = 0;
        std::array<uint8_t, kLoadingCellMax> cells{};
        FontTable fonts;
        MenuImage hen, runner, logo, cell;
        MenuText caption;
    };
    static const Fields& State();
};

struct LoadingScreenState {
    std::array<GaugeBar, kBossGaugeCount> BossGaugeBars{};
    int LoadingScreenStarts = 0;
};
extern LoadingScreenState Loading;
// The gauges, the start count and the screen as the program starts (tests).
void ResetLoadingScreenState();

// The hen's jumping pictures, by step of its jump.
constexpr std::array<int, 14> kHenJumpFrames = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 6, 5, 4};
