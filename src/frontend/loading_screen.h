// The loading screen.
#pragma once

#include <array>

class Sprite;

// What the loading screen reports: 0 done, 2 a tick sound is due.
using LoadingEventFn = void (*)(int code);

// A gauge bar: a sprite whose picture shows a percentage.
class GaugeBar {
public:
    void Fill(int percent);
    Sprite* sprite = nullptr;
};
constexpr int kBossGaugeCount = 5;
extern std::array<GaugeBar, kBossGaugeCount> BossGaugeBars;

class LoadingScreen {
public:
    static void Animate(int input);
    // minimal until its module lands: finishes at once (OnLoadingEvent(0)).
    static void Finish();
    static void SetProgress(int percent);
    static void Draw();
    // minimal until its module lands: remembers the event callback; the runner stands at 0.
    static void Start(int width, int height, const void* fonts, const char* text,
                      LoadingEventFn onEvent);
    static int RunnerX();
};
extern int LoadingScreenStarts;


